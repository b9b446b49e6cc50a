/*
 * Declares a table of libgit2 function pointers and the accessor that shares one loaded copy of
 * it. A single macro list drives both ends: it is expanded here to declare a pointer for each
 * entry and in load() to look up the matching symbol, so the two cannot drift apart. Callers write
 * git().commit_lookup(...) in place of git_commit_lookup(...), and the first use of git() loads
 * and initialises the library. A direct call to a git_ function would compile just as well, but
 * would make the program need libgit2 at link time, which going through the table avoids.
 */
#pragma once

// libgit2, loaded when a project's history is first used rather than with the program: it and
// the libraries it pulls in (TLS, SSH, Kerberos) cost the start-up several milliseconds, and
// most sessions never touch a history. Its headers still give the types and constants.

#include <git2.h>

#include <QString>

// Every libgit2 function the history calls, without the "git_" prefix.
#define QUELVO_GIT_FUNCTIONS(X)                                                                    \
    X(libgit2_init)                                                                                \
    X(error_last)                                                                                  \
    X(blob_free)                                                                                   \
    X(blob_lookup)                                                                                 \
    X(blob_rawcontent)                                                                             \
    X(blob_rawsize)                                                                                \
    X(buf_dispose)                                                                                 \
    X(commit_create)                                                                               \
    X(commit_dup)                                                                                  \
    X(commit_free)                                                                                 \
    X(commit_id)                                                                                   \
    X(commit_lookup)                                                                               \
    X(commit_message)                                                                              \
    X(commit_parent)                                                                               \
    X(commit_parentcount)                                                                          \
    X(commit_time)                                                                                 \
    X(commit_tree)                                                                                 \
    X(commit_tree_id)                                                                              \
    X(config_free)                                                                                 \
    X(config_set_bool)                                                                             \
    X(diff_free)                                                                                   \
    X(diff_get_delta)                                                                              \
    X(diff_index_to_workdir)                                                                       \
    X(diff_num_deltas)                                                                             \
    X(diff_tree_to_tree)                                                                           \
    X(diff_tree_to_workdir_with_index)                                                             \
    X(ignore_path_is_ignored)                                                                      \
    X(index_add_bypath)                                                                            \
    X(index_entrycount)                                                                            \
    X(index_free)                                                                                  \
    X(index_get_byindex)                                                                           \
    X(index_remove_bypath)                                                                         \
    X(index_remove_directory)                                                                      \
    X(index_write)                                                                                 \
    X(index_write_tree)                                                                            \
    X(object_short_id)                                                                             \
    X(oid_equal)                                                                                   \
    X(oid_tostr_s)                                                                                 \
    X(packbuilder_free)                                                                            \
    X(packbuilder_insert)                                                                          \
    X(packbuilder_name)                                                                            \
    X(packbuilder_new)                                                                             \
    X(packbuilder_write)                                                                           \
    X(reference_name_to_id)                                                                        \
    X(repository_config)                                                                           \
    X(repository_free)                                                                             \
    X(repository_index)                                                                            \
    X(repository_init_ext)                                                                         \
    X(repository_open_bare)                                                                        \
    X(repository_path)                                                                             \
    X(repository_set_workdir)                                                                      \
    X(signature_free)                                                                              \
    X(signature_now)                                                                               \
    X(tree_entry_byindex)                                                                          \
    X(tree_entry_id)                                                                               \
    X(tree_entry_name)                                                                             \
    X(tree_entry_type)                                                                             \
    X(tree_entrycount)                                                                             \
    X(tree_free)                                                                                   \
    X(tree_lookup)

// The functions of a loaded libgit2, already initialised; never unloaded.
struct GitLibrary
{
// Turns a list entry into a member: tree_free becomes a pointer named tree_free with the type of
// &::git_tree_free. The type comes from the declaration in git2.h, so no signature is written by
// hand and a call with the wrong arguments does not compile. A name that git2.h does not declare
// stops the build too, whereas one that the library file lacks shows up when load() runs. The
// operand of decltype is not evaluated, so naming the function here leaves no reference for the
// linker to satisfy. The leading :: starts the lookup at global scope, where the C functions live.
#define QUELVO_GIT_POINTER(name) decltype(&::git_##name) name = nullptr;
    // The members start as null, and load() returns a table only once each of them is set, so code
    // that goes through git() can call them without a null check; a GitLibrary constructed
    // directly gives no such promise. Using one more libgit2 function takes one more X(...) line
    // in the list, but that line also makes the function a requirement: a library without it is
    // refused as a whole, not just for the operation that needs it. The handle types name their
    // release function by a pointer to one of these members, such as &GitLibrary::tree_free, so
    // removing a _free entry breaks its handle.
    QUELVO_GIT_FUNCTIONS(QUELVO_GIT_POINTER)
#undef QUELVO_GIT_POINTER

    // The file the system's loader looks for: the library of the version the program was built
    // against.
    static QString defaultFileName();
    // Loads fileName and resolves every function; a Failure of the environment, naming the
    // library, when it cannot be loaded or lacks one.
    static GitLibrary load(const QString &fileName);
};

// The default library, loaded on the first call; a failed load raises its Failure and is tried
// again on the next call.
const GitLibrary &git();
