#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// uses-permission elements in the text of an AndroidManifest.xml, read as XML so that comments,
// longer names and other elements never count as a permission.
namespace ManifestPermissions {

// Where new elements go and how they are written, as the file itself does it.
struct Layout
{
    // After the last uses-permission element of the manifest, or after its opening tag.
    qsizetype insertAt = 0;
    // The leading white space of the manifest's first child (four spaces without one).
    QString indent;
    // "\r\n" in a file that uses it, otherwise "\n".
    QString lineBreak;
    // The permissions the manifest declares, in its order.
    QStringList declared;
};

// The layout, or none when the text is not XML with a manifest element; `problem` then says
// why, with the line.
std::optional<Layout> read(const QString &manifest, QString *problem = nullptr);

// A line break, the indentation and the element, the permission escaped as an attribute value.
QString element(const QString &permission, const Layout &layout);

// The permissions among these that the manifest declares (exact names); none when it cannot
// be read.
QStringList held(const QString &manifest, const QStringList &permissions);

// The text with an element for each permission it does not declare yet, in the order given,
// after the ones it has. None when the text cannot be read (see read).
std::optional<QString> addPermissions(const QString &manifest, const QStringList &permissions,
                                      QString *problem = nullptr);

} // namespace ManifestPermissions
