#include "projects/history_checkout.h"

#include "core/errors.h"
#include "core/files.h"
#include "projects/parent_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <set>
#include <vector>

namespace {

// Something is there, a link to nowhere included.
bool present(const QFileInfo &info)
{
    return info.isSymLink() || info.exists();
}

QByteArray blobBytes(git_repository *repository, const git_oid &id)
{
    git_blob *found = nullptr;
    checkGit(git().blob_lookup(&found, repository, &id));
    const GitBlob blob(found);
    return QByteArray(static_cast<const char *>(git().blob_rawcontent(blob.get())),
                      qsizetype(git().blob_rawsize(blob.get())));
}

void setExecutable(const QString &path, bool executable)
{
    const QFileDevice::Permissions now = QFile::permissions(path);
    QFileDevice::Permissions wanted = now & ~(QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                              QFileDevice::ExeGroup | QFileDevice::ExeOther);
    if (executable) {
        wanted |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
        if (now & QFileDevice::ReadGroup)
            wanted |= QFileDevice::ExeGroup;
        if (now & QFileDevice::ReadOther)
            wanted |= QFileDevice::ExeOther;
    }
    if (wanted != now)
        QFile::setPermissions(path, wanted);
}

} // namespace

HistoryCheckout::HistoryCheckout(git_repository *repository, QString projectFolder)
    : m_repository(repository), m_projectFolder(std::move(projectFolder))
{
}

void HistoryCheckout::apply(git_tree *baseline, git_tree *target)
{
    git_diff *created = nullptr;
    checkGit(git().diff_tree_to_tree(&created, m_repository, baseline, target, nullptr));
    const GitDiff diff(created);
    std::vector<const git_diff_delta *> deletions;
    std::vector<const git_diff_delta *> writes;
    const size_t count = git().diff_num_deltas(diff.get());
    for (size_t i = 0; i < count; ++i) {
        const git_diff_delta *delta = git().diff_get_delta(diff.get(), i);
        if (delta->status == GIT_DELTA_DELETED) {
            deletions.push_back(delta);
            continue;
        }
        writes.push_back(delta);
        // A path the baseline does not hold is written only where nothing is, and not where the
        // rules as they are now (before the restore brings back others) exclude it.
        int isIgnored = 0;
        if (delta->status == GIT_DELTA_ADDED)
            checkGit(git().ignore_path_is_ignored(&isIgnored, m_repository, delta->new_file.path));
        if (isIgnored)
            m_ignoredBefore.insert(QString::fromUtf8(delta->new_file.path));
    }

    // The snapshot's own ignore rules go first: a file they exclude is one that snapshot left
    // out, so it stays. A change of type (a file that became a link or a folder) comes as a
    // deletion and an addition: deletions go before the other writes, which then find the
    // place free.
    std::set<const git_diff_delta *> done;
    for (const git_diff_delta *delta : writes) {
        if (isIgnoreRulesFile(delta->new_file.path)) {
            writeIfOurs(*delta);
            done.insert(delta);
        }
    }
    for (const git_diff_delta *delta : deletions) {
        if (isIgnoreRulesFile(delta->old_file.path))
            remove(QString::fromUtf8(delta->old_file.path));
    }
    for (const git_diff_delta *delta : deletions) {
        int isIgnored = 0;
        checkGit(git().ignore_path_is_ignored(&isIgnored, m_repository, delta->old_file.path));
        if (!isIgnored && !isIgnoreRulesFile(delta->old_file.path))
            remove(QString::fromUtf8(delta->old_file.path));
    }
    for (const git_diff_delta *delta : writes) {
        if (!done.count(delta))
            writeIfOurs(*delta);
    }
}

void HistoryCheckout::writeIfOurs(const git_diff_delta &delta)
{
    const QString relPath = QString::fromUtf8(delta.new_file.path);
    if (delta.status == GIT_DELTA_ADDED &&
        (present(QFileInfo(m_projectFolder + u'/' + relPath)) || m_ignoredBefore.count(relPath)))
        return;
    write(relPath, delta.new_file);
}

HistoryCheckout::Parents HistoryCheckout::checkParents(const QString &relPath) const
{
    return ParentFolders::problem(m_projectFolder, relPath) ? Parents::Refused : Parents::Usable;
}

void HistoryCheckout::remove(const QString &relPath)
{
    if (checkParents(relPath) == Parents::Refused)
        return;
    const QString path = m_projectFolder + u'/' + relPath;
    const QFileInfo info(path);
    // A folder now stands there: what is in it is not the baseline's.
    if (!present(info) || (info.isDir() && !ParentFolders::isLink(info)))
        return;
    if (!QFile::remove(path))
        throw FileSystemError(QStringLiteral("Deletion failed"), path);
    removeEmptyFoldersAbove(relPath);
}

void HistoryCheckout::write(const QString &relPath, const git_diff_file &file)
{
    if (file.mode == GIT_FILEMODE_COMMIT || checkParents(relPath) == Parents::Refused)
        return;
    const QString path = m_projectFolder + u'/' + relPath;
    const QFileInfo info(path);
    if (info.isDir() && !ParentFolders::isLink(info))
        return;
    // A recorded link is replaced, never written through.
    if (ParentFolders::isLink(info) && !QFile::remove(path))
        throw FileSystemError(QStringLiteral("Deletion failed"), path);
    const QByteArray bytes = blobBytes(m_repository, file.id);
    if (file.mode == GIT_FILEMODE_LINK) {
        if (!QDir().mkpath(info.path()) || !QFile::link(QString::fromUtf8(bytes), path))
            throw FileSystemError(QStringLiteral("Creation failed"), path);
        return;
    }
    writeFileAtomically(path, bytes);
    setExecutable(path, file.mode == GIT_FILEMODE_BLOB_EXECUTABLE);
}

void HistoryCheckout::removeEmptyFoldersAbove(const QString &relPath)
{
    // As git does: a folder emptied by the restore goes too; one that holds anything stays.
    const QDir project(m_projectFolder);
    QString folder = relPath.section(u'/', 0, -2);
    while (!folder.isEmpty() && project.rmdir(folder))
        folder = folder.section(u'/', 0, -2);
}
