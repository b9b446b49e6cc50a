#pragma once

#include <QFrame>

class QLabel;

// The 22 pixel blue bar under the workspace: the status at the left; the selected file's
// language in upper case and the encoding at the right.
class WorkspaceStatusBar : public QFrame
{
    Q_OBJECT
public:
    explicit WorkspaceStatusBar(QWidget *parent = nullptr);

    void setStatus(const QString &status);
    void setLanguage(const QString &languageId);
    QString status() const;
    QString language() const;

private:
    QLabel *m_status;
    QLabel *m_language;
};
