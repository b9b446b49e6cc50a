#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// File helpers. Failures raise FileSystemError.

QByteArray readFileBytes(const QString &path);

// Reads a file as UTF-8; a file that is not valid UTF-8 is a failure, never an altered text.
// A leading byte-order mark is not part of the text: editors and prompts never see it.
QString readUtf8File(const QString &path);

// Like readUtf8File, but a missing file gives no text.
std::optional<QString> readUtf8FileIfExists(const QString &path);

// Strict UTF-8 decoding, without a leading byte-order mark; no value for invalid input.
std::optional<QString> decodeUtf8(const QByteArray &bytes);

// Replaces the file at once (write to a temporary file, then rename): a crash or a full disk
// leaves the old content. Missing parent folders are created.
// With ownerOnly the file is readable and writable by its owner alone, from the first byte on.
void writeFileAtomically(const QString &path, const QByteArray &bytes, bool ownerOnly = false);
// The text as UTF-8, atomically. A file that began with a byte-order mark keeps it: the readers
// above drop it, so every edit written back through here puts it back.
void writeUtf8FileAtomically(const QString &path, const QString &text);
