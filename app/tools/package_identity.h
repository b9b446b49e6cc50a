#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The app's identity in the stores: Android's applicationId, the bundle identifier of every iOS
// and macOS build configuration, Linux's APPLICATION_ID. Changing it leaves the Android
// namespace and the code where they are: the namespace only names the R class and the
// components the manifest names relative to it, and moving it breaks both.
namespace PackageIdentity {

struct FileEdit
{
    QString relativePath; // "android/app/build.gradle.kts"
    QString text;         // the file's new text
    QString change;       // what changed, for the report
};

struct Plan
{
    std::vector<FileEdit> edits; // only files whose text changes
    QStringList notes;           // what stays as it was, and why
};

// The edits that give the project in `folder` the identity `packageName` (a valid package name).
// Apple's identifiers take no underscore: they get the id as `flutter create` writes it there
// (each segment in camel case), and a note says so.
// Raises Failure::input when the Android build script is missing or sets applicationId in a
// form other than one plain string: nothing is then changed anywhere.
Plan plan(const QString &folder, const QString &packageName);

} // namespace PackageIdentity
