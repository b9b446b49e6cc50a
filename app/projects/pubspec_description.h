#pragma once

#include <QString>

#include <optional>

// The description field of a pubspec.yaml: the top-level "description:" key with a plain,
// single-quoted or double-quoted value, or a folded (">") or literal ("|") block under it, read
// as one line.
namespace PubspecDescription {

// The description's text, trimmed; none when there is no such key or its value is empty.
std::optional<QString> find(const QString &pubspec);

} // namespace PubspecDescription
