/*
 * Renames an existing file to a free time-stamped name and records that name, which later tells
 * putBack() whether there is anything to restore.
 */
#include "file_set_aside.h"

#include "core/errors.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

bool FileSetAside::existsOrLinks(const QString &path)
{
    // exists() follows a link to its target, so a dangling link is found only by the second test.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

FileSetAside::FileSetAside(QString path, QString stem, QString suffix) : m_path(std::move(path))
{
    const QFileInfo info(m_path);
    // A folder in the file's place is no file of the developer's: writing there fails.
    if (!existsOrLinks(m_path) || (info.isDir() && !info.isSymLink()))
        return;
    const QString stamped =
        stem + u'.' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int number = 1;; ++number) {
        QString kept = stamped;
        if (number > 1)
            kept += u'-' + QString::number(number);
        kept += suffix;
        if (existsOrLinks(kept))
            continue;
        QFile file(m_path);
        if (file.rename(kept)) {
            m_kept = kept;
            return;
        }
        // When the kept name has been taken since the check above, the rename failed for that
        // reason and the next number is tried; otherwise the failure is real.
        if (!existsOrLinks(kept))
            throw FileSystemError(QStringLiteral("Rename failed"), m_path, file.errorString());
    }
}

bool FileSetAside::putBack()
{
    if (existsOrLinks(m_path) && !QFile::remove(m_path))
        return !m_kept;
    if (!m_kept)
        return true;
    if (!QFile::rename(*m_kept, m_path))
        return false;
    m_kept.reset();
    return true;
}
