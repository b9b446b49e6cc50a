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
    // Empty for a file not shown as text: then neither a language nor an encoding shows.
    void setLanguage(const QString &languageId);
    QString status() const;
    QString language() const;
    // "UTF-8", or empty while no text file is shown.
    QString encoding() const;
    bool showsError() const;

private:
    QLabel *m_status;
    QLabel *m_language;
    QLabel *m_encoding;
};
