#include "projects/snapshot_line.h"

#include <QDir>
#include <QFile>

#include <optional>
#include <string>
#include <unordered_set>

namespace SnapshotLine {

namespace {

const QByteArray numberTrailer = QByteArrayLiteral("Quelvo-Snapshot: ");

// The parent, or nothing at the line's start, or where the line was trimmed.
GitCommit parentOf(const git_commit *commit)
{
    if (git().commit_parentcount(commit) == 0)
        return nullptr;
    git_commit *parent = nullptr;
    const int code = git().commit_parent(&parent, commit, 0);
    if (code == GIT_ENOTFOUND)
        return nullptr;
    checkGit(code);
    return GitCommit(parent);
}

// Walks the line from `from`, at most `limit` commits (all when negative).
std::vector<GitCommit> walk(GitCommit from, int limit)
{
    std::vector<GitCommit> commits;
    while (from && (limit < 0 || int(commits.size()) < limit)) {
        GitCommit parent = parentOf(from.get());
        commits.push_back(std::move(from));
        from = std::move(parent);
    }
    return commits;
}

// Commits recorded before the numbers were written are counted once, by walking.
int numberOf(const git_commit *commit)
{
    const QByteArray message(git().commit_message(commit));
    const qsizetype at = message.lastIndexOf(numberTrailer);
    if (at >= 0) {
        bool ok = false;
        const int number = message.mid(at + numberTrailer.size()).trimmed().toInt(&ok);
        if (ok)
            return number;
    }
    git_commit *copy = nullptr;
    checkGit(git().commit_dup(&copy, const_cast<git_commit *>(commit)));
    return int(walk(GitCommit(copy), -1).size());
}

using Seen = std::unordered_set<std::string>;

bool firstSight(Seen &seen, const git_oid *id)
{
    return seen.emplace(reinterpret_cast<const char *>(id->id), GIT_OID_RAWSZ).second;
}

// A tree and everything below it; trees met before (most are shared between snapshots) are not
// walked again. Blobs go in with their path, which the pack's delta search pairs them by.
void insertTree(git_packbuilder *pack, git_repository *repository, const git_oid *id,
                const QByteArray &path, Seen &seen)
{
    if (!firstSight(seen, id))
        return;
    checkGit(git().packbuilder_insert(pack, id, path.isEmpty() ? nullptr : path.constData()));
    git_tree *opened = nullptr;
    checkGit(git().tree_lookup(&opened, repository, id));
    const GitTree tree(opened);
    const size_t count = git().tree_entrycount(tree.get());
    for (size_t i = 0; i < count; ++i) {
        const git_tree_entry *entry = git().tree_entry_byindex(tree.get(), i);
        const QByteArray entryPath = path.isEmpty() ? QByteArray(git().tree_entry_name(entry))
                                                    : path + '/' + git().tree_entry_name(entry);
        const git_oid *entryId = git().tree_entry_id(entry);
        if (git().tree_entry_type(entry) == GIT_OBJECT_TREE)
            insertTree(pack, repository, entryId, entryPath, seen);
        else if (git().tree_entry_type(entry) == GIT_OBJECT_BLOB && firstSight(seen, entryId))
            checkGit(git().packbuilder_insert(pack, entryId, entryPath.constData()));
    }
}

bool isLooseObjectFolder(const QString &name)
{
    const auto isHex = [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f'); };
    return name.size() == 2 && isHex(name[0]) && isHex(name[1]);
}

void removeFilesOf(const QDir &folder, const QStringList &nameFilters, const QString &keep)
{
    for (const QString &name : folder.entryList(nameFilters, QDir::Files | QDir::Hidden)) {
        if (keep.isEmpty() || !name.startsWith(keep))
            QFile::remove(folder.filePath(name));
    }
}

// One pack holding what the kept commits need; then every loose object and every other pack go.
// Written before anything is deleted, so a failure midway loses nothing a snapshot needs.
void keepOnly(git_repository *repository, const std::vector<GitCommit> &commits)
{
    git_packbuilder *created = nullptr;
    checkGit(git().packbuilder_new(&created, repository));
    const GitPackbuilder pack(created);
    Seen seen;
    for (const GitCommit &commit : commits)
        checkGit(git().packbuilder_insert(pack.get(), git().commit_id(commit.get()), nullptr));
    for (const GitCommit &commit : commits)
        insertTree(pack.get(), repository, git().commit_tree_id(commit.get()), QByteArray(), seen);
    checkGit(git().packbuilder_write(pack.get(), nullptr, 0, nullptr, nullptr));
    const QString packName =
        QStringLiteral("pack-") + QString::fromLatin1(git().packbuilder_name(pack.get()));

    const QDir objects(QString::fromUtf8(git().repository_path(repository)) +
                       QStringLiteral("objects"));
    // Loose objects live in folders named by the first two hex digits of their id.
    for (const QString &name : objects.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!isLooseObjectFolder(name))
            continue;
        const QDir folder(objects.filePath(name));
        removeFilesOf(folder, {}, QString());
        objects.rmdir(name);
    }
    removeFilesOf(
        QDir(objects.filePath(QStringLiteral("pack"))),
        {QStringLiteral("pack-*.pack"), QStringLiteral("pack-*.idx"), QStringLiteral("pack-*.rev")},
        packName);
    // Histories made before the reference log was switched off have one that only grows.
    git_config *opened = nullptr;
    checkGit(git().repository_config(&opened, repository));
    const GitConfig config(opened);
    checkGit(git().config_set_bool(config.get(), "core.logAllRefUpdates", false));
    QDir(QString::fromUtf8(git().repository_path(repository)) + QStringLiteral("logs"))
        .removeRecursively();
}

} // namespace

std::vector<GitCommit> newest(git_repository *repository)
{
    const std::optional<git_oid> head = gitHeadId(repository);
    if (!head)
        return {};
    return walk(lookupGitCommit(repository, *head), kept);
}

QString labelOf(const git_commit *commit)
{
    const QString message = QString::fromUtf8(git().commit_message(commit));
    return message.section(u'\n', 0, 0);
}

QByteArray messageAfter(const git_commit *parent, const QString &label)
{
    const int number = parent ? numberOf(parent) + 1 : 1;
    return label.toUtf8() + "\n\n" + numberTrailer + QByteArray::number(number) + '\n';
}

void pruneIfDue(git_repository *repository)
{
    const std::optional<git_oid> head = gitHeadId(repository);
    if (!head)
        return;
    GitCommit newestCommit = lookupGitCommit(repository, *head);
    const int number = numberOf(newestCommit.get());
    if (number <= kept || number % pruneEvery != 0)
        return;
    std::vector<GitCommit> commits = walk(std::move(newestCommit), kept + 1);
    if (int(commits.size()) <= kept)
        return; // trimmed already
    commits.pop_back();
    keepOnly(repository, commits);
}

} // namespace SnapshotLine
