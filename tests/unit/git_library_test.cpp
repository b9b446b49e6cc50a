#include "projects/git_library.h"
#include "support/library_load_failures.h"

#include <gtest/gtest.h>

// libgit2 is loaded when a history is first used.
TEST(GitLibrary, AMissingOrForeignLibraryIsTheEnvironmentsFailureNamingIt)
{
    expectMissingOrForeignLibraryFails([](const QString &path) { GitLibrary::load(path); },
                                       u"libgit2.so.1.5"_qs, u"git_libgit2_init"_qs);
}
