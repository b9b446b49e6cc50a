#pragma once

#include "projects/git_handle.h"

#include <QString>

#include <set>

// Puts a snapshot's files into the project, file by file. `baseline` is the state recorded a
// moment before: a path it holds is the history's to change; a path it does not hold is written
// only where nothing is there, so what records leave out (ignored files, large files, folders
// with a repository of their own) is never overwritten or deleted; nor is a file the target's
// own ignore rules exclude. Nothing is written through a link, nor into a folder with a ".git"
// of its own.
//
// libgit2's checkout cannot be made to work this way: forced, it replaces an ignored file that
// stands where a snapshot has a folder, removes links in the way and writes through a linked
// folder; its notify callback can only cancel the whole checkout, not skip one file.
class HistoryCheckout
{
public:
    HistoryCheckout(git_repository *repository, QString projectFolder);

    void apply(git_tree *baseline, git_tree *target);

private:
    enum class Parents { Usable, Refused };
    // Every folder from the project down to relPath's own: real folders (or missing ones) only,
    // none with a ".git" of its own.
    Parents checkParents(const QString &relPath) const;
    void writeIfOurs(const git_diff_delta &delta);
    void remove(const QString &relPath);
    void write(const QString &relPath, const git_diff_file &file);
    void removeEmptyFoldersAbove(const QString &relPath);

    git_repository *m_repository;
    QString m_projectFolder;
    std::set<QString> m_ignoredBefore;
};
