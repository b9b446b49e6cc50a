#pragma once

#include <QString>

// The name `flutter create` gives the app's Dart package. The SDK takes the project folder's name
// for it and refuses a folder whose name is not a valid package name.
namespace DartPackageName {

// Lower-case letters, digits and underscores, not starting with a digit, not a reserved word of
// Dart and not one of the packages a Flutter app depends on ("flutter", "flutter_test", ...).
bool isValid(const QString &name);

// A valid package name for a folder name of letters, digits and underscores: the name itself
// when valid, else lower case with "app_" in front of a leading digit or a reserved name.
QString forFolder(const QString &folderName);

} // namespace DartPackageName
