#pragma once

#include <QString>

#include <optional>

// The version field of pubspec.yaml in the form x.y.z+n (digits and dots, a plus sign, a build
// number): the first "version:" followed by such a text, white space between them allowed.
namespace VersionEditor {

// The version text of the first such field; none when there is none.
std::optional<QString> find(const QString &pubspec);

// The pubspec with that field replaced by "version: " + version; none when there is no field.
std::optional<QString> replace(const QString &pubspec, const QString &version);

// Three dot-separated decimal numbers.
bool isValidVersion(const QString &version);
// A decimal number.
bool isValidBuildNumber(const QString &buildNumber);

} // namespace VersionEditor
