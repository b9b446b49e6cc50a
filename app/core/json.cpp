/*
 * Wraps the JSON library so that bad input ends in no value or in replacement characters instead
 * of an exception.
 */
#include "json.h"

std::optional<Json> parseJson(const QByteArray &bytes)
{
    Json value = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QByteArray compactJson(const Json &value)
{
    // An indent of -1 gives a single line; invalid UTF-8 becomes U+FFFD, where the default handler
    // would throw.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::optional<QString> stringMember(const Json &object, const char *name)
{
    if (!object.is_object())
        return std::nullopt;
    auto it = object.find(name);
    // get_ref() throws for a value of another type, so the type is tested first.
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return toQString(it->get_ref<const std::string &>());
}
