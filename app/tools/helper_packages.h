#pragma once

#include <QString>

// The tool packages the project tools add to a project (generators, renamers): whether the
// project has one already, and the command that adds one where it belongs.
namespace HelperPackages {

// Whether pubspec.yaml's text names the package under dependencies or dev_dependencies.
bool declared(const QString &pubspec, const QString &package);

// "flutter pub add dev:NAME" for a tool used only while developing (its README's advice), or
// "flutter pub add NAME" for one the app's code uses too; empty when the project has it, in
// whichever section (pub refuses to add it to the other).
QString addCommand(const QString &pubspec, const QString &package, bool development);

} // namespace HelperPackages
