#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Member order matters on the wire and in the model's records, so objects keep insertion order.
using Json = nlohmann::ordered_json;

// Parses JSON text; no value when it is not JSON.
std::optional<Json> parseJson(const QByteArray &bytes);

// Compact text (no blanks), non-ASCII written as it is, invalid UTF-16 replaced.
QByteArray compactJson(const Json &value);

inline Json toJson(const QString &text)
{
    return Json(text.toStdString());
}

inline QString toQString(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The text of a string member; no value when missing or not a string.
std::optional<QString> stringMember(const Json &object, const char *name);
