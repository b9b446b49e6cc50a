/*
 * Reads and writes whole files and reports failures as FileSystemError. The text readers go
 * through readFileBytes() and decodeUtf8(), which drops a leading byte-order mark.
 * writeUtf8FileAtomically() looks at the file on disk before replacing it, so an edit keeps the
 * mark without its caller knowing of it.
 */
#include "files.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("Cannot open file"), path, file.errorString());
    QByteArray bytes = file.readAll();
    // readAll() hands back what it got even after an error, so without this test a partial read
    // would pass for the whole file.
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(QStringLiteral("Cannot read file"), path, file.errorString());
    return bytes;
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error; otherwise the decoder
    // would wait for the rest of it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString readUtf8File(const QString &path)
{
    auto text = decodeUtf8(readFileBytes(path));
    if (!text)
        throw FileSystemError(QStringLiteral("Failed to decode data using encoding 'utf-8'"), path);
    return *text;
}

std::optional<QString> readUtf8FileIfExists(const QString &path)
{
    // A folder at this path gives no text either. A file that exists but cannot be read or decoded
    // still raises.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return readUtf8File(path);
}

void writeFileAtomically(const QString &path, const QByteArray &bytes, bool ownerOnly)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw FileSystemError(QStringLiteral("Creation failed"), info.absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileSystemError(QStringLiteral("Cannot open file"), path, file.errorString());
    // Set between open() and write(): the temporary file exists by now but holds no content yet.
    if (ownerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // commit() does the rename. After a short write it is not reached, and QSaveFile discards the
    // temporary file when it is destroyed.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw FileSystemError(QStringLiteral("Cannot write file"), path, file.errorString());
}

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

// False also for a file that is missing or cannot be opened, so a new file gets no mark.
bool beginsWithByteOrderMark(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(kByteOrderMark.size()) == kByteOrderMark;
}

} // namespace

void writeUtf8FileAtomically(const QString &path, const QString &text)
{
    // Always added when the file had one: the text may itself begin with U+FEFF (a second mark
    // the reader kept), which must survive too.
    writeFileAtomically(path, beginsWithByteOrderMark(path) ? kByteOrderMark + text.toUtf8()
                                                            : text.toUtf8());
}
