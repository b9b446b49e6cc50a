#pragma once

// The libraries the program loads when first needed (libgit2, network.so) fail alike: one that is
// missing, or is another library, is the machine's failure (never one for the model to mend), and
// the message names the file and what is wrong with it.

#include <QString>

#include <functional>

// Calls `load` with a file of that name in an empty folder, then (on Linux) with a real library
// that is another one, and expects each to raise that failure.
void expectMissingOrForeignLibraryFails(const std::function<void(const QString &)> &load,
                                        const QString &fileName, const QString &entryPoint);
