#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// uses-permission elements in the text of an AndroidManifest.xml.
namespace ManifestPermissions {

// Right after the opening tag of the manifest element: the first ">" after the first
// "<manifest". None when the text has no such tag.
std::optional<qsizetype> insertionPoint(const QString &manifest);

// A line feed, four spaces and the element, the permission escaped as an attribute value.
QString element(const QString &permission);

// A plain substring test (so a longer name that begins with the permission counts), of the
// permission as given or as written into an attribute.
bool mentions(const QString &manifest, const QString &permission);

// Inserts the element of each permission the text does not mention, each in front of the ones
// before it. No value when one of them has no insertion point to go to.
std::optional<QString> addPermissions(const QString &manifest, const QStringList &permissions);

} // namespace ManifestPermissions
