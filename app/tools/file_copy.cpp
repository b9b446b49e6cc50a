#include "file_copy.h"

#include "core/errors.h"
#include "core/event_loop_turns.h"

#include <QFile>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// A streamed copy, one chunk at a time: assets may be videos far larger than we want in memory.
class ChunkedCopy
{
public:
    ChunkedCopy(const QString &source, const QString &target) : m_in(source), m_out(target)
    {
        if (!m_in.open(QIODevice::ReadOnly))
            throw FileSystemError(QStringLiteral("Cannot copy file"), source, m_in.errorString());
        if (!m_out.open(QIODevice::WriteOnly))
            throw FileSystemError(QStringLiteral("Cannot copy file"), target, m_out.errorString());
    }

    // Copies the next chunk; false when there was none left.
    bool next()
    {
        const qint64 read = m_in.read(m_chunk.data(), m_chunk.size());
        if (read < 0)
            throw FileSystemError(QStringLiteral("Cannot copy file"), m_in.fileName(),
                                  m_in.errorString());
        if (read > 0 && m_out.write(m_chunk.constData(), read) != read)
            throw FileSystemError(QStringLiteral("Cannot copy file"), m_out.fileName(),
                                  m_out.errorString());
        writeBack(read);
        return read > 0;
    }

    void commit()
    {
        if (!m_out.commit())
            throw FileSystemError(QStringLiteral("Cannot copy file"), m_out.fileName(),
                                  m_out.errorString());
    }

private:
    // The commit waits until the whole copy is on the disk; for a video that one wait would
    // hold the window for a long moment. The data goes down a few megabytes at a time as the
    // copy proceeds instead, so that the commit finds little left to wait for; and the pages
    // of both files are let go once written, so a large copy neither floods the page cache nor
    // waits for fresh memory at every chunk.
    void writeBack(qint64 written)
    {
#ifdef Q_OS_UNIX
        m_unsynced += written;
        if (m_unsynced < kWriteBackBytes || !m_out.flush())
            return;
#ifdef Q_OS_LINUX
        ::fdatasync(m_out.handle());
        ::posix_fadvise(m_out.handle(), 0, 0, POSIX_FADV_DONTNEED);
        ::posix_fadvise(m_in.handle(), 0, m_in.pos(), POSIX_FADV_DONTNEED);
#else
        ::fsync(m_out.handle());
#endif
        m_unsynced = 0;
#else
        Q_UNUSED(written);
#endif
    }

    static constexpr qint64 kWriteBackBytes = 4 << 20;
    QFile m_in;
    QSaveFile m_out;
    qint64 m_unsynced = 0;
    // Small enough that one chunk stays well inside a frame even on a slow disk.
    QByteArray m_chunk{64 << 10, Qt::Uninitialized};
};

} // namespace

void copyFileReplacing(const QString &source, const QString &target)
{
    ChunkedCopy copy(source, target);
    while (copy.next()) {
    }
    copy.commit();
}

QCoro::Task<> copyFileReplacingInTurns(QString source, QString target)
{
    ChunkedCopy copy(source, target);
    EventLoopTurns turns;
    while (copy.next()) {
        co_await turns.pause();
    }
    copy.commit();
}
