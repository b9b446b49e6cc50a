// `quelvo files`: the workspace explorer's tree, new file and delete file.
#include "cli.h"
#include "cli_workspace.h"

#include "core/text.h"

namespace {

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
    CliWorkspace workspace(name, false);
    WorkspaceSession &session = workspace.session();
    if (step == u"tree") {
        expectNoMoreArguments(arguments);
        const QString before = session.statusMessage();
        session.reloadTree();
        // A failed load reports through the status; the tree is printed only when it was read.
        if (session.statusMessage() != before)
            co_return 1;
        printTree(session.files().entries(), 0);
        co_return 0;
    }
    if (step == u"new") {
        const QString file = trim(takeWord(arguments, QStringLiteral("FILE")));
        expectNoMoreArguments(arguments);
        if (file.isEmpty())
            throw UsageError(QStringLiteral("empty file name"));
        co_await session.createFile(file);
        const bool created = session.statusMessage() == u"File created successfully";
        if (!created)
            co_return 1;
        co_return 0;
    }
    if (step == u"delete") {
        const QString relPath = takeWord(arguments, QStringLiteral("RELPATH"));
        expectNoMoreArguments(arguments);
        co_await session.deleteFile(relPath);
        const bool deleted = session.statusMessage() == u"File deleted successfully";
        if (!deleted)
            co_return 1;
        co_return 0;
    }
    throw UsageError(QStringLiteral("unknown files step: ") + step);
}

const CliRegistration filesRegistration{"files", &files};

} // namespace
