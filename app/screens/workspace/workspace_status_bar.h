#pragma once

#include <QFrame>

class QLabel;

// The 22 pixel blue bar under the workspace: the status at the left; the selected file's
// language in upper case and the encoding at the right. The bar turns the error colour while the
// status tells of a failure.
class WorkspaceStatusBar : public QFrame
{
    Q_OBJECT
public:
    explicit WorkspaceStatusBar(QWidget *parent = nullptr);

    void setStatus(const QString &status);
    void setLanguage(const QString &languageId);
    QString status() const;
    QString language() const;
    bool showsError() const;

    // Whether a status of the session tells of a failure: "Error…" (but not "Error solved…"),
    // "Exception…", "Not run:", "Not opened", "Not reloaded", "Not left", or "Stopped".
    static bool isErrorStatus(const QString &status);

private:
    QLabel *m_status;
    QLabel *m_language;
};
