#include "file_copy.h"

#include "core/errors.h"

#include <QFile>
#include <QSaveFile>

void copyFileReplacing(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("Cannot copy file"), source, in.errorString());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw FileSystemError(QStringLiteral("Cannot copy file"), target, out.errorString());
    // Streamed: assets may be videos far larger than we want in memory.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(chunk.data(), chunk.size());
        if (read < 0)
            throw FileSystemError(QStringLiteral("Cannot copy file"), source, in.errorString());
        if (read == 0)
            break;
        if (out.write(chunk.constData(), read) != read)
            throw FileSystemError(QStringLiteral("Cannot copy file"), target, out.errorString());
    }
    if (!out.commit())
        throw FileSystemError(QStringLiteral("Cannot copy file"), target, out.errorString());
}
