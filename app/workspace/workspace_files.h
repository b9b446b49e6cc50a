#pragma once

#include "file_tree_entry.h"
#include "workspace_reporter.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The files of one open project as the workspace sees them: the explorer's tree, opening, saving,
// creating and deleting files, and the language and icon of a file. Steps report through the
// reporter with their own texts and never raise, except saveFile, which the operation wrapper
// runs and reports.
class WorkspaceFiles : public QObject
{
    Q_OBJECT
public:
    explicit WorkspaceFiles(WorkspaceReporter &reporter, QObject *parent = nullptr);

    void setProjectFolder(const QString &folder) { m_projectFolder = folder; }
    const QString &projectFolder() const { return m_projectFolder; }
    // Empty until the first load that succeeded.
    const QList<FileTreeEntry> &entries() const { return m_entries; }

    // Reads the whole tree and replaces entries in one step; a failed load keeps the old tree
    // and is reported (false).
    bool loadTree();
    // Builds the tree again and replaces entries only when it differs, without a report: how
    // the explorer follows what an operation wrote.
    void reloadTreeIfChanged();
    // The file's text, or nothing (reported, and the reported status in `failure`) when it is
    // missing or not UTF-8 text. A file that is no such text is not a failure: its status says
    // why in plain words (notTextReason). Once a file opens, a failure an earlier one showed in
    // the status gives way.
    std::optional<QString> openFile(const QString &relPath, QString *failure = nullptr);
    // Why a file's bytes are not shown: binary data, or text in another encoding.
    static QString notTextReason(const QString &relPath, const QByteArray &bytes);
    // "File saved: " + relPath; raises "Error saving file: " + the failure. Atomic: a failed
    // write leaves the old content. With mustExist, a file that is gone is not created again.
    QString saveFile(const QString &relPath, const QString &text, bool mustExist = false) const;
    // Creates "lib/" + fileName with a starter text, holding busy meanwhile; true when created
    // (the tree is then reloaded). A name that would leave the project folder is refused.
    bool createFile(const QString &fileName);
    // Deletes one file, holding busy meanwhile; true when deleted (the tree is then reloaded).
    bool deleteFile(const QString &relPath);

    // The tree of a folder, folders first, each group by name code unit by code unit; hidden
    // entries and "build" folders are left out. Raises FileSystemError.
    static QList<FileTreeEntry> buildTree(const QString &folder);
    static QString languageOf(const QString &path);
    static FileIcon fileIcon(const QString &name);
    static FileIcon folderIcon(const QString &name);
    // The starter text of a created file.
    static QString newFileText();

Q_SIGNALS:
    void treeChanged();

private:
    // The texts of a create or delete step.
    struct FileStep
    {
        QString runningStatus;
        QString startLine;
        QString doneMessage;
        QString failedStatus;
    };
    // Runs a create or delete: busy meanwhile, its start and outcome reported, the tree reloaded
    // after a success; true when the work did not raise.
    bool runStep(const FileStep &step, const QString &subject, const std::function<void()> &work);
    QString filePath(const QString &relPath) const;
    // Raises the input failure of a path under a linked folder or another repository.
    void refuseUnusableParents(const QString &relPath) const;

    WorkspaceReporter &m_reporter;
    QString m_projectFolder;
    QList<FileTreeEntry> m_entries;
    bool m_loadFailureShown = false;
};
