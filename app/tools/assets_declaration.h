#pragma once

#include <QString>

// The declaration of the project's "assets/" folder in pubspec.yaml.
namespace AssetsDeclaration {

extern const QString declaration; // "\n  assets:\n    - assets/"

// The pubspec with the assets folder declared in the top-level "flutter:" section:
// unchanged when that section's assets list holds "assets/" or there is no such section;
// otherwise the folder joins an assets key the section already has, or the declaration ends
// the section's first paragraph (its key indented like the section's other keys).
QString declare(const QString &pubspec);

} // namespace AssetsDeclaration
