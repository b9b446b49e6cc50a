#pragma once

#include "generated_file.h"

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What an AI request produced, or a project's code as it is sent to the model. Its JSON form
// ("Code", "Dependencies", "Instruction", "status", only the members present) is part of the
// prompts, so it is written compactly and always the same way.
struct GeneratedCode
{
    QList<GeneratedFile> files;
    std::optional<QStringList> dependencies; // absent in a project's current code
    QString instruction;
    std::optional<QString> status;

    bool operator==(const GeneratedCode &) const = default;

    // Compact JSON: no blanks, members in the order above, strings escaped only where JSON
    // requires it (quotation mark, backslash, control characters).
    QString toJsonText() const;
    Json toJson() const;

    // The record of a JSON object in that form; no value when the shape does not fit.
    static std::optional<GeneratedCode> fromJson(const Json &value);
};

// A JSON string literal for the text, escaped as in GeneratedCode::toJsonText(), appended to out.
void appendJsonString(QString &out, QStringView text);
