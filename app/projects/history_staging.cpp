#include "projects/history_staging.h"

#include <QFileInfo>

#include <algorithm>
#include <set>

namespace HistoryStaging {

namespace {

bool holdsRepository(const QString &projectFolder, const QByteArray &folder)
{
    const QFileInfo git(projectFolder + u'/' + QString::fromUtf8(folder) + QStringLiteral("/.git"));
    return git.exists() || git.isSymLink();
}

// Folders of recorded files that have since become a repository of their own (a package cloned
// over, a submodule added). Each folder of the index is looked at once: entries come sorted, so
// the files of one folder follow each other.
std::vector<QByteArray> recordedFoldersWithRepository(git_index *index,
                                                      const QString &projectFolder)
{
    std::vector<QByteArray> found;
    std::set<QByteArray> checked;
    QByteArray previous;
    const size_t count = git().index_entrycount(index);
    for (size_t i = 0; i < count; ++i) {
        const QByteArray path(git().index_get_byindex(index, i)->path);
        const qsizetype slash = path.lastIndexOf('/');
        if (slash < 0)
            continue;
        const QByteArray folder = path.left(slash);
        if (folder == previous)
            continue;
        previous = folder;
        if (!found.empty() && folder.startsWith(found.back() + '/'))
            continue;
        // Its ancestors first: the outermost repository is the one left out.
        for (qsizetype at = folder.indexOf('/'); true; at = folder.indexOf('/', at + 1)) {
            const QByteArray ancestor = at < 0 ? folder : folder.left(at);
            if (checked.insert(ancestor).second && holdsRepository(projectFolder, ancestor)) {
                found.push_back(ancestor);
                break;
            }
            if (at < 0)
                break;
        }
    }
    return found;
}

// After a change to a ".gitignore": recorded files the rules exclude now leave the snapshots,
// as if they had never been recorded.
void removeIgnored(git_repository *repository, git_index *index)
{
    std::vector<QByteArray> ignored;
    const size_t count = git().index_entrycount(index);
    for (size_t i = 0; i < count; ++i) {
        const char *path = git().index_get_byindex(index, i)->path;
        int isIgnored = 0;
        checkGit(git().ignore_path_is_ignored(&isIgnored, repository, path));
        if (isIgnored)
            ignored.emplace_back(path);
    }
    for (const QByteArray &path : ignored)
        checkGit(git().index_remove_bypath(index, path.constData()));
}

} // namespace

std::vector<HistoryLeftOut> stage(git_repository *repository, git_index *index,
                                  const QString &projectFolder)
{
    std::vector<HistoryLeftOut> leftOut;
    // Their files go from the index; the walk below then meets the folder as an untracked one.
    for (const QByteArray &folder : recordedFoldersWithRepository(index, projectFolder))
        checkGit(git().index_remove_directory(index, folder.constData(), 0));

    git_diff_options options = GIT_DIFF_OPTIONS_INIT;
    options.flags = GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS |
                    GIT_DIFF_INCLUDE_TYPECHANGE | GIT_DIFF_UPDATE_INDEX;
    git_diff *created = nullptr;
    checkGit(git().diff_index_to_workdir(&created, repository, index, &options));
    const GitDiff diff(created);
    bool rulesChanged = false;
    const size_t count = git().diff_num_deltas(diff.get());
    for (size_t i = 0; i < count; ++i) {
        const git_diff_delta *delta = git().diff_get_delta(diff.get(), i);
        const git_diff_file &file = delta->new_file;
        rulesChanged = rulesChanged || isIgnoreRulesFile(file.path);
        if (delta->status == GIT_DELTA_DELETED) {
            checkGit(git().index_remove_bypath(index, delta->old_file.path));
        } else if (file.mode == GIT_FILEMODE_TREE) {
            // The walk does not go into an untracked folder that holds a ".git".
            QString folder = QString::fromUtf8(file.path);
            if (folder.endsWith(u'/'))
                folder.chop(1);
            leftOut.push_back({folder, HistoryLeftOut::Reason::OwnRepository});
        } else if (qint64(file.size) > ProjectHistory::largestFile) {
            leftOut.push_back({QString::fromUtf8(file.path), HistoryLeftOut::Reason::TooLarge});
            if (delta->status != GIT_DELTA_UNTRACKED)
                checkGit(git().index_remove_bypath(index, file.path));
        } else {
            checkGit(git().index_add_bypath(index, file.path));
        }
    }
    if (rulesChanged)
        removeIgnored(repository, index);
    std::sort(leftOut.begin(), leftOut.end(),
              [](const HistoryLeftOut &a, const HistoryLeftOut &b) { return a.path < b.path; });
    return leftOut;
}

} // namespace HistoryStaging
