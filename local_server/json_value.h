#pragma once

#include <nlohmann/json.hpp>

// Member order matters on the wire: rows come back in the order of the requested columns.
using Json = nlohmann::ordered_json;

// Reading foreign JSON without exceptions: the member of an object, the first element of an
// array; null when there is none (or the value is of another type).
inline const Json *jsonMember(const Json &object, const char *name)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

inline const Json *firstElement(const Json *array)
{
    return array && array->is_array() && !array->empty() ? &array->front() : nullptr;
}
