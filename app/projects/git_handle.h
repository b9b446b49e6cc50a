#pragma once

// libgit2 objects owned by unique_ptr, and its failures raised as Failure: shared by the pieces
// of the project history, the only users of libgit2.

#include "projects/git_library.h"

#include <memory>
#include <optional>

// Released through the loaded library, which a handle's existence proves is there.
template <typename T, void (*GitLibrary::*release)(T *)> struct GitRelease
{
    void operator()(T *object) const { (git().*release)(object); }
};
template <typename T, void (*GitLibrary::*release)(T *)>
using GitHandle = std::unique_ptr<T, GitRelease<T, release>>;

using GitRepository = GitHandle<git_repository, &GitLibrary::repository_free>;
using GitIndex = GitHandle<git_index, &GitLibrary::index_free>;
using GitTree = GitHandle<git_tree, &GitLibrary::tree_free>;
using GitCommit = GitHandle<git_commit, &GitLibrary::commit_free>;
using GitDiff = GitHandle<git_diff, &GitLibrary::diff_free>;
using GitSignature = GitHandle<git_signature, &GitLibrary::signature_free>;
using GitConfig = GitHandle<git_config, &GitLibrary::config_free>;
using GitBlob = GitHandle<git_blob, &GitLibrary::blob_free>;
using GitPackbuilder = GitHandle<git_packbuilder, &GitLibrary::packbuilder_free>;

// Raises libgit2's last error as a Failure when code is negative.
void checkGit(int code);

GitCommit lookupGitCommit(git_repository *repository, const git_oid &id);
// The newest snapshot's id; nothing before the first.
std::optional<git_oid> gitHeadId(git_repository *repository);
GitTree gitCommitTree(const git_commit *commit);

// A ".gitignore" file, at the top or in a folder.
bool isIgnoreRulesFile(const char *path);
