#pragma once

#include <nlohmann/json.hpp>

// Member order matters on the wire: rows come back in the order of the requested columns.
using Json = nlohmann::ordered_json;
