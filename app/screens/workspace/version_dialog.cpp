/*
 * Asks for a version and a build number, fills both fields by splitting the current version, and
 * hands the trimmed values on by signal once they pass the check.
 */
#include "screens/workspace/version_dialog.h"

#include "core/text.h"
#include "screens/workspace/captioned_field.h"
#include "tools/project_tools.h"

#include <QLineEdit>
#include <QPushButton>

VersionDialog::VersionDialog(const QString &currentVersion, QWidget *parent)
    : ScreenDialog(titleText(), Closing::ButtonsOnly, parent)
{
    setObjectName(QStringLiteral("versionDialog"));
    m_version = addCaptionedField(body(), QStringLiteral("Version (e.g., 1.0.0)"),
                                  QStringLiteral("Enter version number"));
    m_buildNumber = addCaptionedField(body(), QStringLiteral("Build Number"),
                                      QStringLiteral("Enter build number"));
    // Splits at the first plus sign: in "1.2.0+7" it is at index 5, which gives "1.2.0" and "7".
    // With no plus sign the whole text is the version and the build number starts empty, so
    // "Update" does nothing until one is typed.
    const qsizetype plus = currentVersion.indexOf(u'+');
    m_version->setText(plus < 0 ? currentVersion : currentVersion.left(plus));
    m_buildNumber->setText(plus < 0 ? QString() : currentVersion.mid(plus + 1));
    connect(addButton(QStringLiteral("Cancel"), ButtonStyle::Text), &QPushButton::clicked, this,
            &QDialog::reject);
    QPushButton *update = addButton(QStringLiteral("Update"), ButtonStyle::Blue);
    setEnterButton(update);
    connect(update, &QPushButton::clicked, this, [this] {
        const QString version = trim(m_version->text());
        const QString buildNumber = trim(m_buildNumber->text());
        if (version.isEmpty() || buildNumber.isEmpty())
            return;
        // A reported problem ends the click here, so the dialog stays open with the typed values
        // and no signal goes out.
        if (showProblem(ProjectTools::problemWith(VersionValues{version, buildNumber})))
            return;
        accept();
        Q_EMIT updateRequested(version, buildNumber);
    });
    setInitialFocus(m_version);
}
