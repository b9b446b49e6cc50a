#pragma once

// libgit2 objects owned by unique_ptr, and its failures raised as Failure: shared by the pieces
// of the project history, which link libgit2 privately.

#include <git2.h>

#include <memory>
#include <optional>

template <typename T, void (*release)(T *)> struct GitRelease
{
    void operator()(T *object) const { release(object); }
};
template <typename T, void (*release)(T *)>
using GitHandle = std::unique_ptr<T, GitRelease<T, release>>;

using GitRepository = GitHandle<git_repository, git_repository_free>;
using GitIndex = GitHandle<git_index, git_index_free>;
using GitTree = GitHandle<git_tree, git_tree_free>;
using GitCommit = GitHandle<git_commit, git_commit_free>;
using GitDiff = GitHandle<git_diff, git_diff_free>;
using GitSignature = GitHandle<git_signature, git_signature_free>;
using GitConfig = GitHandle<git_config, git_config_free>;
using GitBlob = GitHandle<git_blob, git_blob_free>;
using GitPackbuilder = GitHandle<git_packbuilder, git_packbuilder_free>;

// Raises libgit2's last error as a Failure when code is negative.
void checkGit(int code);

GitCommit lookupGitCommit(git_repository *repository, const git_oid &id);
// The newest snapshot's id; nothing before the first.
std::optional<git_oid> gitHeadId(git_repository *repository);
GitTree gitCommitTree(const git_commit *commit);

// A ".gitignore" file, at the top or in a folder.
bool isIgnoreRulesFile(const char *path);
