#pragma once

#include "toolchain/project_folder.h"

#include <QString>

#include <optional>

// The app's name on Android: android:label of the manifest's application element. A project
// often names a string resource there (`@string/app_name`), which a translation or a flavor
// may override; the renaming tool writes a literal over it. This keeps the reference and
// changes the resource instead.
class AndroidLabel
{
public:
    // The manifest as it is before renaming; none without one.
    static std::optional<AndroidLabel> read(const ProjectFolder &folder);

    // The resource the label names ("app_name" for "@string/app_name"); empty for a literal.
    const QString &resource() const { return m_resource; }

    // After the renaming tool ran: for a label naming a resource, puts the manifest back as it
    // was and sets the resource's default value to `name`. What was done, for the result; empty
    // for a literal label (the tool's own change stands).
    QString keepResource(const QString &name) const;

    // `name` as the text of an Android string resource (aapt's escapes, then XML's).
    static QString resourceText(const QString &name);

private:
    QString m_folder;
    QString m_manifest;
    QString m_resource;
};
