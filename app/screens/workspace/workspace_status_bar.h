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

    void setStatus(const QString &status, bool error = false);
    void setLanguage(const QString &languageId);
    QString status() const;
    QString language() const;
    bool showsError() const;

private:
    QLabel *m_status;
    QLabel *m_language;
};
