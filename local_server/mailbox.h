#pragma once

#include "json_value.h"

#include <string>

// Stands in for the e-mail a real project sends: one JSON line per message in
// DATA/mailbox.jsonl (readable by its owner only), {"to","type","link","sent_at"}.
namespace Mailbox {

void deliver(const std::string &dataDir, const Json &message);

} // namespace Mailbox
