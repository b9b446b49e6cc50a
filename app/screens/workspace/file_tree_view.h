#pragma once

#include "workspace/file_tree_entry.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

// The explorer's tree: one row per entry, 16 pixels more indent per level (the first level 16).
// A folder row opens and closes its folder; a file row selects the file and carries a "Delete
// File" button. Rows take the focus with Tab: Enter or Space acts as a click, Delete on a file row
// as its button. Top-level folders start open, deeper ones only when named "lib". A folder's rows
// are made when it is first opened, so a large closed folder costs nothing.
class FileTreeView : public QWidget
{
    Q_OBJECT
public:
    explicit FileTreeView(QWidget *parent = nullptr);

    // Replaces every row; folders open again as they start.
    void setEntries(const QList<FileTreeEntry> &entries);
    // Highlights the row of this file (none when it has no row).
    void setSelectedFile(const QString &relPath);

    // The row of an entry while it is made, for tests; nullptr otherwise.
    QWidget *row(const QString &relPath) const;
    QPushButton *deleteButton(const QString &relPath) const;
    bool isExpanded(const QString &relPath) const;
    // Opens or closes a folder, as a click on its row does.
    void toggle(const QString &relPath);

Q_SIGNALS:
    void fileClicked(const QString &relPath);
    void deleteClicked(const QString &relPath);

private:
    friend class FileTreeRow;
    // The rows of `entries` at `depth` into `layout`.
    void addRows(QVBoxLayout *layout, const QList<FileTreeEntry> &entries, int depth);
    void rowClicked(const QString &relPath);

    QWidget *m_body = nullptr;
    QString m_selected;
    QHash<QString, QPointer<QWidget>> m_rows;
    // Per folder: its entry, depth, children holder (made on first opening) and state.
    struct Folder
    {
        FileTreeEntry entry;
        int depth = 0;
        QPointer<QWidget> children;
        bool expanded = false;
    };
    QHash<QString, Folder> m_folders;
};
