#pragma once

#include "workspace/file_tree_entry.h"

#include <QFrame>

class ElidedLabel;
class FileTreeView;
class QPushButton;
class QStackedWidget;

// The workspace's left column: the "EXPLORER" header with "Refresh", "New Folder" and "New
// File", the project folder in small type, and the tree, or a progress indicator while the tree
// has no entries.
class FileExplorer : public QFrame
{
    Q_OBJECT
public:
    explicit FileExplorer(QWidget *parent = nullptr);

    void setProjectFolder(const QString &folder);
    void setEntries(const QList<FileTreeEntry> &entries);
    void setSelectedFile(const QString &relPath);

    FileTreeView *tree() const { return m_tree; }
    bool isLoading() const;
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *newFolderButton() const { return m_newFolder; }
    QPushButton *newFileButton() const { return m_newFile; }
    ElidedLabel *folderLabel() const { return m_folder; }

Q_SIGNALS:
    void refreshClicked();
    void newFileClicked();

private:
    ElidedLabel *m_folder;
    QStackedWidget *m_stack;
    FileTreeView *m_tree;
    QPushButton *m_refresh;
    QPushButton *m_newFolder;
    QPushButton *m_newFile;
};
