#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads YAML the way pub reads pubspec.yaml: a real parser (libyaml), and a mapping that holds
// a key twice is refused, as package:yaml's loader refuses it ("Duplicate mapping key").
namespace StrictYaml {

// Whether this build has the parser (libyaml-dev on Debian; scripts/setup installs it).
bool available();

// The first problem, with its line; none for a valid document.
std::optional<QString> problem(const QByteArray &text);

} // namespace StrictYaml
