/*
 * Wraps raw libgit2 calls so that a negative code becomes a Failure and a returned object has an
 * owner. The lookups check the code first and wrap the pointer only on success.
 */
#include "projects/git_handle.h"

#include "core/errors.h"

void checkGit(int code)
{
    if (code >= 0)
        return;
    const git_error *error = git().error_last();
    throw Failure(error && error->message
                      ? QString::fromUtf8(error->message).trimmed()
                      : QStringLiteral("Project history error ") + QString::number(code));
}

GitCommit lookupGitCommit(git_repository *repository, const git_oid &id)
{
    git_commit *commit = nullptr;
    checkGit(git().commit_lookup(&commit, repository, &id));
    return GitCommit(commit);
}

GitTree gitCommitTree(const git_commit *commit)
{
    git_tree *tree = nullptr;
    checkGit(git().commit_tree(&tree, commit));
    return GitTree(tree);
}

bool isIgnoreRulesFile(const char *path)
{
    const QByteArray name(path);
    // The slash keeps a name such as "my.gitignore" from matching.
    return name == ".gitignore" || name.endsWith("/.gitignore");
}

std::optional<git_oid> gitHeadId(git_repository *repository)
{
    git_oid id;
    // Before the first commit HEAD names a branch that does not exist yet, which libgit2 reports
    // as GIT_ENOTFOUND; other errors still throw.
    const int code = git().reference_name_to_id(&id, repository, "HEAD");
    if (code == GIT_ENOTFOUND)
        return std::nullopt;
    checkGit(code);
    return id;
}
