#pragma once

#include "screens/widgets/screen_dialog.h"

class QLineEdit;

// "Update Version": the version and the build number, filled with the project's current ones.
// "Update" takes both trimmed and does nothing while either is empty.
class VersionDialog : public ScreenDialog
{
    Q_OBJECT
public:
    static QString titleText() { return QStringLiteral("Update Version"); }

    // `currentVersion` as the manifest holds it, "x.y.z+n".
    explicit VersionDialog(const QString &currentVersion, QWidget *parent = nullptr);

    QLineEdit *versionField() const { return m_version; }
    QLineEdit *buildNumberField() const { return m_buildNumber; }

Q_SIGNALS:
    void updateRequested(const QString &version, const QString &buildNumber);

private:
    QLineEdit *m_version;
    QLineEdit *m_buildNumber;
};
