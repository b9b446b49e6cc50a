// `quelvo files`: the workspace explorer's tree, new file and delete file.
#include "cli.h"
#include "cli_workspace.h"

#include "core/text.h"

namespace {

// Prints each entry before its children, one level deeper, so an entry at depth 2 is indented by
// four spaces. An empty list prints nothing, which ends the recursion.
void printTree(const QList<FileTreeEntry> &entries, int depth)
{
    for (const FileTreeEntry &entry : entries) {
        printLine(QString(depth * 2, u' ') + entry.name +
                  (entry.isDirectory ? QStringLiteral("/") : QString()));
        printTree(entry.children, depth + 1);
    }
}

QCoro::Task<int> files(QStringList arguments)
{
    const QString name = takeProjectFolderName(arguments);
    const QString step = takeWord(arguments, QStringLiteral("tree, new or delete"));
    // Lives in the coroutine's frame, so the session reference below stays valid across each
    // co_await. Both words are taken first, so a missing one is refused before the workspace
    // redirects the console.
    CliWorkspace workspace(name, false);
    WorkspaceSession &session = workspace.session();
    if (step == u"tree") {
        expectNoMoreArguments(arguments);
        // The tree is printed only when it was read.
        if (!session.reloadTree())
            co_return 1;
        printTree(session.files().entries(), 0);
        co_return 0;
    }
    if (step == u"new") {
        // A name of blanks alone becomes empty here and is refused below as wrong usage.
        const QString file = trim(takeWord(arguments, QStringLiteral("FILE")));
        expectNoMoreArguments(arguments);
        if (file.isEmpty())
            throw UsageError(QStringLiteral("empty file name"));
        const bool created = co_await session.createFile(file);
        if (!created)
            co_return 1;
        co_return 0;
    }
    if (step == u"delete") {
        // Taken exactly as typed, with no trimming, unlike the name for a new file.
        const QString relPath = takeWord(arguments, QStringLiteral("RELPATH"));
        expectNoMoreArguments(arguments);
        const bool deleted = co_await session.deleteFile(relPath);
        if (!deleted)
            co_return 1;
        co_return 0;
    }
    // Reached only when no step matched, since each branch above returns or throws.
    throw UsageError(QStringLiteral("unknown files step: ") + step);
}

const CliRegistration filesRegistration{"files", &files};

} // namespace
