#include "project_history.h"

#include "core/errors.h"
#include "core/files.h"

#include <QFileInfo>

#include <git2.h>

#include <memory>

const QString ProjectHistory::folderName = QStringLiteral(".quelvo_history");

namespace {

// Build output, tool caches and the history itself, wherever they are in the project.
QByteArray excludedPatterns()
{
    return QByteArrayLiteral("# Never recorded: build output, tool caches, the history itself\n"
                             "build/\n.dart_tool/\n.gradle/\n.idea/\n/") +
           ProjectHistory::folderName.toUtf8() + "/\n";
}

void initLibrary()
{
    // Once per process, never shut down: the history may be used until the end.
    static const int initialised = git_libgit2_init();
    Q_UNUSED(initialised);
}

void check(int code)
{
    if (code >= 0)
        return;
    const git_error *error = git_error_last();
    throw Failure(error && error->message
                      ? QString::fromUtf8(error->message).trimmed()
                      : QStringLiteral("Project history error ") + QString::number(code));
}

template <typename T, void (*release)(T *)> struct Release
{
    void operator()(T *object) const { release(object); }
};
using Repository = std::unique_ptr<git_repository, Release<git_repository, git_repository_free>>;
using Index = std::unique_ptr<git_index, Release<git_index, git_index_free>>;
using Tree = std::unique_ptr<git_tree, Release<git_tree, git_tree_free>>;
using Commit = std::unique_ptr<git_commit, Release<git_commit, git_commit_free>>;
using Diff = std::unique_ptr<git_diff, Release<git_diff, git_diff_free>>;
using Signature = std::unique_ptr<git_signature, Release<git_signature, git_signature_free>>;
using Config = std::unique_ptr<git_config, Release<git_config, git_config_free>>;

QString historyFolder(const QString &projectFolder)
{
    return projectFolder + u'/' + ProjectHistory::folderName;
}

// A bare repository at first: given a work tree, libgit2 would write a ".git" link file into
// the project. The work tree is set each time it is opened instead.
void createRepository(const QString &gitDir)
{
    git_repository *created = nullptr;
    git_repository_init_options options = GIT_REPOSITORY_INIT_OPTIONS_INIT;
    options.flags = GIT_REPOSITORY_INIT_BARE | GIT_REPOSITORY_INIT_MKPATH;
    check(git_repository_init_ext(&created, gitDir.toUtf8().constData(), &options));
    const Repository repository(created);
    git_config *opened = nullptr;
    check(git_repository_config(&opened, repository.get()));
    const Config config(opened);
    // The files go back byte for byte, whatever the user's global settings say.
    check(git_config_set_bool(config.get(), "core.autocrlf", false));
    writeFileAtomically(gitDir + QStringLiteral("/info/exclude"), excludedPatterns());
    // The project's own git repository then sees nothing of the history.
    writeFileAtomically(gitDir + QStringLiteral("/.gitignore"), QByteArrayLiteral("*\n"));
}

// The project's history repository; nothing when there is none and create is off.
Repository openRepository(const QString &projectFolder, bool create)
{
    initLibrary();
    const QString gitDir = historyFolder(projectFolder);
    if (!QFileInfo::exists(gitDir)) {
        // A missing project is the operation's to report, in its own words.
        if (!create || !QFileInfo(projectFolder).isDir())
            return nullptr;
        createRepository(gitDir);
    }
    git_repository *opened = nullptr;
    check(git_repository_open_bare(&opened, gitDir.toUtf8().constData()));
    Repository repository(opened);
    check(git_repository_set_workdir(repository.get(), projectFolder.toUtf8().constData(), 0));
    return repository;
}

std::optional<git_oid> headId(git_repository *repository)
{
    git_oid id;
    const int code = git_reference_name_to_id(&id, repository, "HEAD");
    if (code == GIT_ENOTFOUND)
        return std::nullopt;
    check(code);
    return id;
}

Commit lookupCommit(git_repository *repository, const git_oid &id)
{
    git_commit *commit = nullptr;
    check(git_commit_lookup(&commit, repository, &id));
    return Commit(commit);
}

Tree commitTree(const git_commit *commit)
{
    git_tree *tree = nullptr;
    check(git_commit_tree(&tree, commit));
    return Tree(tree);
}

// The snapshots, newest first: the history is a single line of commits.
std::vector<Commit> commitsOf(git_repository *repository)
{
    std::vector<Commit> commits;
    const std::optional<git_oid> head = headId(repository);
    if (!head)
        return commits;
    commits.push_back(lookupCommit(repository, *head));
    while (git_commit_parentcount(commits.back().get()) > 0) {
        git_commit *parent = nullptr;
        check(git_commit_parent(&parent, commits.back().get(), 0));
        commits.emplace_back(parent);
    }
    return commits;
}

QString shortId(const git_commit *commit)
{
    git_buf buffer = GIT_BUF_INIT;
    check(git_object_short_id(&buffer, reinterpret_cast<const git_object *>(commit)));
    const QString id = QString::fromLatin1(buffer.ptr, qsizetype(buffer.size));
    git_buf_dispose(&buffer);
    return id;
}

QString fullId(const git_commit *commit)
{
    return QString::fromLatin1(git_oid_tostr_s(git_commit_id(commit)));
}

int countChanges(git_diff *created)
{
    const Diff diff(created);
    return int(git_diff_num_deltas(diff.get()));
}

// The files as the next record would see them: untracked files count, ignored ones do not.
int changesToWorkdir(git_repository *repository, git_tree *tree)
{
    git_diff_options options = GIT_DIFF_OPTIONS_INIT;
    options.flags = GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS;
    git_diff *diff = nullptr;
    check(git_diff_tree_to_workdir_with_index(&diff, repository, tree, &options));
    return countChanges(diff);
}

int changesBetween(git_repository *repository, git_tree *older, git_tree *newer)
{
    git_diff *diff = nullptr;
    check(git_diff_tree_to_tree(&diff, repository, older, newer, nullptr));
    return countChanges(diff);
}

std::vector<HistorySnapshot> snapshotsOf(git_repository *repository,
                                         const std::vector<Commit> &commits)
{
    std::vector<HistorySnapshot> snapshots;
    snapshots.reserve(commits.size());
    Tree newer;
    for (const Commit &commit : commits) {
        Tree tree = commitTree(commit.get());
        const int changed = newer ? changesBetween(repository, tree.get(), newer.get())
                                  : changesToWorkdir(repository, tree.get());
        const QString message = QString::fromUtf8(git_commit_message(commit.get()));
        snapshots.push_back(
            HistorySnapshot{shortId(commit.get()),
                            QDateTime::fromSecsSinceEpoch(qint64(git_commit_time(commit.get()))),
                            message.endsWith(u'\n') ? message.chopped(1) : message, changed});
        newer = std::move(tree);
    }
    return snapshots;
}

// The index made to match the files, as `git add -A` does, in one pass over the work tree: the
// index keeps each file's stat data, so only files whose stat changed are read again.
void stageWorkdir(git_repository *repository, git_index *index)
{
    git_diff_options options = GIT_DIFF_OPTIONS_INIT;
    options.flags = GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS |
                    GIT_DIFF_INCLUDE_TYPECHANGE | GIT_DIFF_UPDATE_INDEX;
    git_diff *created = nullptr;
    check(git_diff_index_to_workdir(&created, repository, index, &options));
    const Diff diff(created);
    const size_t count = git_diff_num_deltas(diff.get());
    for (size_t i = 0; i < count; ++i) {
        const git_diff_delta *delta = git_diff_get_delta(diff.get(), i);
        if (delta->status == GIT_DELTA_DELETED)
            check(git_index_remove_bypath(index, delta->old_file.path));
        else
            check(git_index_add_bypath(index, delta->new_file.path));
    }
}

std::optional<QString> recordIn(git_repository *repository, const QString &label)
{
    git_index *opened = nullptr;
    check(git_repository_index(&opened, repository));
    const Index index(opened);
    stageWorkdir(repository, index.get());
    git_oid treeId;
    check(git_index_write_tree(&treeId, index.get()));
    // Written after the tree: the index then keeps the tree of each folder, and the next record
    // builds only the trees of folders that changed.
    check(git_index_write(index.get()));

    const std::optional<git_oid> head = headId(repository);
    Commit parent;
    if (head) {
        parent = lookupCommit(repository, *head);
        if (git_oid_equal(git_commit_tree_id(parent.get()), &treeId))
            return std::nullopt;
    }
    git_tree *tree = nullptr;
    check(git_tree_lookup(&tree, repository, &treeId));
    const Tree ownedTree(tree);
    git_signature *now = nullptr;
    check(git_signature_now(&now, "Quelvo", "quelvo@localhost"));
    const Signature signature(now);
    const git_commit *parents[] = {parent.get()};
    git_oid commitId;
    const QByteArray message = label.toUtf8() + '\n';
    check(git_commit_create(&commitId, repository, "HEAD", signature.get(), signature.get(),
                            nullptr, message.constData(), ownedTree.get(), parent ? 1 : 0,
                            parents));
    return shortId(lookupCommit(repository, commitId).get());
}

} // namespace

ProjectHistory::ProjectHistory(QString projectFolder) : m_projectFolder(std::move(projectFolder)) {}

std::optional<QString> ProjectHistory::record(const QString &label)
{
    const Repository repository = openRepository(m_projectFolder, true);
    if (!repository)
        return std::nullopt;
    return recordIn(repository.get(), label);
}

std::vector<HistorySnapshot> ProjectHistory::snapshots() const
{
    const Repository repository = openRepository(m_projectFolder, false);
    if (!repository)
        return {};
    return snapshotsOf(repository.get(), commitsOf(repository.get()));
}

HistorySnapshot ProjectHistory::restore(const QString &idPrefix)
{
    const Repository repository = openRepository(m_projectFolder, false);
    std::vector<Commit> commits;
    if (repository)
        commits = commitsOf(repository.get());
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
    const HistorySnapshot restored = snapshotsOf(repository.get(), commits)[*found];
    const Tree target = commitTree(commits[*found].get());

    // The state being left is kept first, so that the restore can be undone in turn.
    recordIn(repository.get(), QStringLiteral("Restore"));
    const Commit newest = lookupCommit(repository.get(), *headId(repository.get()));
    const Tree baseline = commitTree(newest.get());
    git_checkout_options options = GIT_CHECKOUT_OPTIONS_INIT;
    // Forced: recorded files take their recorded content; files only the newer state holds go,
    // files never recorded stay.
    options.checkout_strategy = GIT_CHECKOUT_FORCE;
    options.baseline = baseline.get();
    check(git_checkout_tree(repository.get(), reinterpret_cast<const git_object *>(target.get()),
                            &options));
    return restored;
}

HistorySnapshot ProjectHistory::restoreLast()
{
    const std::vector<HistorySnapshot> list = snapshots();
    if (list.empty())
        throw Failure(QStringLiteral("No snapshot to restore yet"));
    return restore(list.front().id);
}

QString ProjectHistory::timeText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
