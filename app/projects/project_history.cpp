#include "project_history.h"

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "projects/git_handle.h"
#include "projects/history_checkout.h"
#include "projects/history_lock.h"
#include "projects/history_staging.h"
#include "projects/snapshot_line.h"

#include <QDir>
#include <QFileInfo>

const QString ProjectHistory::folderName = QStringLiteral(".quelvo_history");
const int ProjectHistory::keptSnapshots = SnapshotLine::kept;

namespace {

// Build output, tool caches and the history itself, wherever they are in the project.
QByteArray excludedPatterns()
{
    return QByteArrayLiteral("# Never recorded: build output, tool caches, the history itself\n"
                             "build/\n.dart_tool/\n.gradle/\n.idea/\n/") +
           ProjectHistory::folderName.toUtf8() + "/\n";
}

// Ours, beside libgit2's files: what the latest record left out.
const QString leftOutFileName = QStringLiteral("left_out.json");

QString historyFolder(const QString &projectFolder)
{
    return projectFolder + u'/' + ProjectHistory::folderName;
}

// The folder may be there without a repository: its lock is taken before the repository is
// created.
bool repositoryExists(const QString &gitDir)
{
    return QFileInfo::exists(gitDir + QStringLiteral("/HEAD"));
}

// A bare repository at first: given a work tree, libgit2 would write a ".git" link file into
// the project. The work tree is set each time it is opened instead.
void createRepository(const QString &gitDir)
{
    git_repository *created = nullptr;
    git_repository_init_options options = GIT_REPOSITORY_INIT_OPTIONS_INIT;
    options.flags = GIT_REPOSITORY_INIT_BARE | GIT_REPOSITORY_INIT_MKPATH;
    checkGit(git().repository_init_ext(&created, gitDir.toUtf8().constData(), &options));
    const GitRepository repository(created);
    git_config *opened = nullptr;
    checkGit(git().repository_config(&opened, repository.get()));
    const GitConfig config(opened);
    // The files go back byte for byte, whatever the user's global settings say.
    checkGit(git().config_set_bool(config.get(), "core.autocrlf", false));
    // With a work tree libgit2 would log every snapshot a second time, in a log that only grows.
    checkGit(git().config_set_bool(config.get(), "core.logAllRefUpdates", false));
    writeFileAtomically(gitDir + QStringLiteral("/info/exclude"), excludedPatterns());
    // The project's own git repository then sees nothing of the history.
    writeFileAtomically(gitDir + QStringLiteral("/.gitignore"), QByteArrayLiteral("*\n"));
}

// With the history's lock held.
GitRepository openRepository(const QString &projectFolder)
{
    const QString gitDir = historyFolder(projectFolder);
    if (!repositoryExists(gitDir))
        createRepository(gitDir);
    git_repository *opened = nullptr;
    checkGit(git().repository_open_bare(&opened, gitDir.toUtf8().constData()));
    GitRepository repository(opened);
    checkGit(git().repository_set_workdir(repository.get(), projectFolder.toUtf8().constData(), 0));
    return repository;
}

QString shortId(const git_commit *commit)
{
    git_buf buffer = GIT_BUF_INIT;
    checkGit(git().object_short_id(&buffer, reinterpret_cast<const git_object *>(commit)));
    const QString id = QString::fromLatin1(buffer.ptr, qsizetype(buffer.size));
    git().buf_dispose(&buffer);
    return id;
}

QString fullId(const git_commit *commit)
{
    return QString::fromLatin1(git().oid_tostr_s(git().commit_id(commit)));
}

int countChanges(git_diff *created)
{
    const GitDiff diff(created);
    return int(git().diff_num_deltas(diff.get()));
}

// The files as the next record would see them: untracked files count, ignored ones do not.
int changesToWorkdir(git_repository *repository, git_tree *tree)
{
    git_diff_options options = GIT_DIFF_OPTIONS_INIT;
    options.flags = GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS;
    git_diff *diff = nullptr;
    checkGit(git().diff_tree_to_workdir_with_index(&diff, repository, tree, &options));
    return countChanges(diff);
}

int changesBetween(git_repository *repository, git_tree *older, git_tree *newer)
{
    git_diff *diff = nullptr;
    checkGit(git().diff_tree_to_tree(&diff, repository, older, newer, nullptr));
    return countChanges(diff);
}

HistorySnapshot snapshotOf(const git_commit *commit, int filesChanged)
{
    return HistorySnapshot{shortId(commit),
                           QDateTime::fromSecsSinceEpoch(qint64(git().commit_time(commit))),
                           SnapshotLine::labelOf(commit), filesChanged};
}

std::vector<HistorySnapshot> snapshotsOf(git_repository *repository,
                                         const std::vector<GitCommit> &commits)
{
    std::vector<HistorySnapshot> snapshots;
    snapshots.reserve(commits.size());
    GitTree newer;
    for (const GitCommit &commit : commits) {
        GitTree tree = gitCommitTree(commit.get());
        const int changed = newer ? changesBetween(repository, tree.get(), newer.get())
                                  : changesToWorkdir(repository, tree.get());
        snapshots.push_back(snapshotOf(commit.get(), changed));
        newer = std::move(tree);
    }
    return snapshots;
}

const char *reasonName(HistoryLeftOut::Reason reason)
{
    return reason == HistoryLeftOut::Reason::TooLarge ? "too large" : "own repository";
}

void storeLeftOut(const QString &gitDir, const std::vector<HistoryLeftOut> &leftOut)
{
    Json list = Json::array();
    for (const HistoryLeftOut &entry : leftOut)
        list.push_back({{"path", entry.path.toStdString()}, {"reason", reasonName(entry.reason)}});
    const QString path = gitDir + u'/' + leftOutFileName;
    const QByteArray bytes = compactJson(list);
    // Written only when it changes: most records leave out what the one before did.
    const bool stored = QFileInfo::exists(path);
    if ((!stored && leftOut.empty()) || (stored && readFileBytes(path) == bytes))
        return;
    writeFileAtomically(path, bytes);
}

std::optional<QString> recordIn(git_repository *repository, const QString &projectFolder,
                                const QString &label)
{
    git_index *opened = nullptr;
    checkGit(git().repository_index(&opened, repository));
    const GitIndex index(opened);
    storeLeftOut(historyFolder(projectFolder),
                 HistoryStaging::stage(repository, index.get(), projectFolder));
    git_oid treeId;
    checkGit(git().index_write_tree(&treeId, index.get()));
    // Written after the tree: the index then keeps the tree of each folder, and the next record
    // builds only the trees of folders that changed.
    checkGit(git().index_write(index.get()));

    const std::optional<git_oid> head = gitHeadId(repository);
    GitCommit parent;
    if (head) {
        parent = lookupGitCommit(repository, *head);
        if (git().oid_equal(git().commit_tree_id(parent.get()), &treeId))
            return std::nullopt;
    }
    git_tree *tree = nullptr;
    checkGit(git().tree_lookup(&tree, repository, &treeId));
    const GitTree ownedTree(tree);
    git_signature *now = nullptr;
    checkGit(git().signature_now(&now, "Quelvo", "quelvo@localhost"));
    const GitSignature signature(now);
    const git_commit *parents[] = {parent.get()};
    git_oid commitId;
    const QByteArray message = SnapshotLine::messageAfter(parent.get(), label);
    checkGit(git().commit_create(&commitId, repository, "HEAD", signature.get(), signature.get(),
                                 nullptr, message.constData(), ownedTree.get(), parent ? 1 : 0,
                                 parents));
    return shortId(lookupGitCommit(repository, commitId).get());
}

// Which of the snapshots, newest first, to restore; raises when none fits.
using Choice = size_t (*)(const std::vector<GitCommit> &commits, const QString &idPrefix);

size_t snapshotWithPrefix(const std::vector<GitCommit> &commits, const QString &idPrefix)
{
    const QString prefix = idPrefix.trimmed().toLower();
    std::optional<size_t> found;
    for (size_t i = 0; i < commits.size() && !prefix.isEmpty(); ++i) {
        if (!fullId(commits[i].get()).startsWith(prefix))
            continue;
        if (found)
            throw Failure(QStringLiteral("More than one snapshot has an id starting with ") +
                          idPrefix);
        found = i;
    }
    if (!found)
        throw Failure(QStringLiteral("No snapshot with id ") + idPrefix);
    return *found;
}

size_t newestSnapshot(const std::vector<GitCommit> &commits, const QString &)
{
    if (commits.empty())
        throw Failure(QStringLiteral("No snapshot to restore yet"));
    return 0;
}

HistorySnapshot restoreChosen(const QString &projectFolder, Choice choose, const QString &idPrefix)
{
    const QString gitDir = historyFolder(projectFolder);
    // Without a history there is nothing to choose from, and nothing is created.
    std::optional<HistoryLock> lock;
    GitRepository repository;
    std::vector<GitCommit> commits;
    if (repositoryExists(gitDir)) {
        lock.emplace(gitDir);
        repository = openRepository(projectFolder);
        commits = SnapshotLine::newest(repository.get());
    }
    const size_t chosen = choose(commits, idPrefix);
    const GitTree target = gitCommitTree(commits[chosen].get());
    int changed = 0;
    if (chosen == 0) {
        changed = changesToWorkdir(repository.get(), target.get());
    } else {
        const GitTree newer = gitCommitTree(commits[chosen - 1].get());
        changed = changesBetween(repository.get(), target.get(), newer.get());
    }
    const HistorySnapshot restored = snapshotOf(commits[chosen].get(), changed);

    // The state being left is kept first, so that the restore can be undone in turn; what that
    // record holds is what the restore may change.
    recordIn(repository.get(), projectFolder, QStringLiteral("Restore"));
    const GitCommit newest = lookupGitCommit(repository.get(), *gitHeadId(repository.get()));
    const GitTree baseline = gitCommitTree(newest.get());
    HistoryCheckout(repository.get(), projectFolder).apply(baseline.get(), target.get());
    SnapshotLine::pruneIfDue(repository.get());
    return restored;
}

} // namespace

ProjectHistory::ProjectHistory(QString projectFolder) : m_projectFolder(std::move(projectFolder)) {}

std::optional<QString> ProjectHistory::record(const QString &label)
{
    // A missing project is the operation's to report, in its own words.
    if (!QFileInfo(m_projectFolder).isDir())
        return std::nullopt;
    const QString gitDir = historyFolder(m_projectFolder);
    if (!QDir().mkpath(gitDir))
        throw Failure(QStringLiteral("Cannot create the project history folder ") + gitDir);
    const HistoryLock lock(gitDir);
    const GitRepository repository = openRepository(m_projectFolder);
    const std::optional<QString> id = recordIn(repository.get(), m_projectFolder, label);
    SnapshotLine::pruneIfDue(repository.get());
    return id;
}

std::vector<HistorySnapshot> ProjectHistory::snapshots() const
{
    const QString gitDir = historyFolder(m_projectFolder);
    if (!repositoryExists(gitDir))
        return {};
    const HistoryLock lock(gitDir);
    const GitRepository repository = openRepository(m_projectFolder);
    return snapshotsOf(repository.get(), SnapshotLine::newest(repository.get()));
}

HistorySnapshot ProjectHistory::restore(const QString &idPrefix)
{
    return restoreChosen(m_projectFolder, &snapshotWithPrefix, idPrefix);
}

HistorySnapshot ProjectHistory::restoreLast()
{
    return restoreChosen(m_projectFolder, &newestSnapshot, QString());
}

std::vector<HistoryLeftOut> ProjectHistory::leftOut() const
{
    std::vector<HistoryLeftOut> leftOut;
    const QString path = historyFolder(m_projectFolder) + u'/' + leftOutFileName;
    if (!QFileInfo::exists(path))
        return leftOut;
    const std::optional<Json> list = parseJson(readFileBytes(path));
    if (!list || !list->is_array())
        return leftOut;
    for (const Json &entry : *list) {
        const std::optional<QString> relPath = stringMember(entry, "path");
        const std::optional<QString> reason = stringMember(entry, "reason");
        if (!relPath || !reason)
            continue;
        leftOut.push_back(
            {*relPath, *reason == QLatin1String(reasonName(HistoryLeftOut::Reason::TooLarge))
                           ? HistoryLeftOut::Reason::TooLarge
                           : HistoryLeftOut::Reason::OwnRepository});
    }
    return leftOut;
}

QString ProjectHistory::timeText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
