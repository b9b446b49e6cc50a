#pragma once

#include <QFrame>
#include <QStringList>

class QHBoxLayout;
class QScrollArea;

// The 36 pixel bar of open files above the editor: one tab per path with the file's icon, its
// name and a close button. The selected file's tab has the editor's background and a blue
// underline.
class EditorTabs : public QFrame
{
    Q_OBJECT
public:
    explicit EditorTabs(QWidget *parent = nullptr);

    void setTabs(const QStringList &paths, const QString &selected);
    // The tab whose file holds edits not yet saved (empty: none) shows a dot by its name.
    void setUnsaved(const QString &path);
    QString unsaved() const { return m_unsaved; }
    QStringList paths() const { return m_paths; }
    QString selected() const { return m_selected; }
    // The tab of a path and its close button, for tests; nullptr when there is none.
    QWidget *tab(const QString &path) const;
    QWidget *closeButton(const QString &path) const;
    QWidget *unsavedMarker(const QString &path) const;

Q_SIGNALS:
    void tabClicked(const QString &path);
    void closeClicked(const QString &path);

private:
    QScrollArea *m_scroll;
    QHBoxLayout *m_row;
    QStringList m_paths;
    QString m_selected;
    QString m_unsaved;
    QList<QWidget *> m_tabs;
};
