/*
 * Covers the small helpers the rest of the program builds on: trimming, error texts, file access,
 * JSON and the user's folders. The file tests work in temporary folders that vanish with their
 * QTemporaryDir, and write through the same functions they check. The folder test changes an
 * environment variable of the whole process, so it puts the old value back at the end.
 */
#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/preferences_file.h"
#include "core/text.h"
#include "core/user_folders.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

TEST(Trim, RemovesUnicodeWhiteSpaceAndByteOrderMark)
{
    struct Case
    {
        QString input;
        QString expected;
    };
    // The literal with the byte order mark is split because a hex escape takes in all hex digits
    // that follow: "\xBFcode" would read the c as part of the escape.
    const Case cases[] = {
        {u"  a b  "_qs, u"a b"_qs},
        {QString::fromUtf8("\xEF\xBB\xBF"
                           "code\r\n"),
         u"code"_qs},
        {QString::fromUtf8("\xC2\xA0\xE2\x80\xA8x\xE3\x80\x80"),
         u"x"_qs}, // NBSP, LS, ideographic space
        {QString::fromUtf8("\xE2\x80\x8Bx"),
         QString::fromUtf8("\xE2\x80\x8Bx")}, // zero-width space is not white space
        {u"\t\v\f"_qs, QString()},
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(trim(c.input), c.expected);
    }
}

TEST(Errors, StringForms)
{
    // Each error type puts its own prefix in front of the message, and the shell one wraps it in
    // round brackets.
    EXPECT_EQ(Failure(u"No project selected"_qs).toString(), u"Exception: No project selected"_qs);
    EXPECT_EQ(
        CommandFailure(u"flutter x, exitCode 1, workingDirectory: /p"_qs, std::nullopt).toString(),
        u"ShellException(flutter x, exitCode 1, workingDirectory: /p)"_qs);
    EXPECT_EQ(FormatError(u"Unmatched single quote."_qs).toString(),
              u"FormatException: Unmatched single quote."_qs);
    // The inner error goes in as its full string form, so its prefix stays in the middle of the
    // outer text.
    const Failure wrapped(u"Failed to generate code: "_qs +
                          Failure(u"API request failed: body"_qs).toString());
    EXPECT_EQ(wrapped.toString(),
              u"Exception: Failed to generate code: Exception: API request failed: body"_qs);
    // what() gives the same text as toString, encoded as UTF-8.
    EXPECT_STREQ(Failure(u"é"_qs).what(), "Exception: é");
}

TEST(Errors, NetworkErrorNeverShowsAUrlQuery)
{
    const NetworkError error(
        u"Error transferring https://host/v1beta/models/m:generateContent?key=SECRET123 - server replied: Bad"_qs);
    // The query, which can carry a key, is cut out, while host and path stay to show which request
    // failed.
    EXPECT_FALSE(error.toString().contains(u"SECRET123"_qs));
    EXPECT_TRUE(error.toString().contains(u"https://host/v1beta/models/m:generateContent"_qs));
}

TEST(Files, ReadsUtf8AndRefusesInvalidBytes)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(u"good.txt"_qs);
    writeUtf8FileAtomically(good, u"żółw\n"_qs);
    EXPECT_EQ(readUtf8File(good), u"żółw\n"_qs);

    const QString bad = dir.filePath(u"bad.txt"_qs);
    // Written as raw bytes because the text writer encodes a QString and would not put these on
    // disk. The byte 0xFF does not occur in valid UTF-8.
    writeFileAtomically(bad, QByteArray("ok \xff\xfe end"));
    EXPECT_THROW(readUtf8File(bad), FileSystemError);

    EXPECT_THROW(readUtf8File(dir.filePath(u"missing"_qs)), FileSystemError);
    // A missing file is an ordinary answer here, an empty optional, where readUtf8File throws.
    EXPECT_FALSE(readUtf8FileIfExists(dir.filePath(u"missing"_qs)).has_value());
}

TEST(Files, AtomicWriteCreatesFoldersAndReplacesWhole)
{
    QTemporaryDir dir;
    // Neither a nor b exists yet; the write has to create both.
    const QString path = dir.filePath(u"a/b/c.txt"_qs);
    writeFileAtomically(path, QByteArray(100000, 'x'));
    // Shorter than the first content on purpose: overwriting in place without cutting the file
    // would leave 99,995 old bytes behind the new ones.
    writeFileAtomically(path, "short");
    EXPECT_EQ(readFileBytes(path), QByteArray("short"));

    writeFileAtomically(dir.filePath(u"secret"_qs), "s", /*ownerOnly=*/true);
#ifndef Q_OS_WIN
    // Windows has no mode bits: a user's data folder is private by its access list.
    EXPECT_EQ(QFile::permissions(dir.filePath(u"secret"_qs)) &
                  (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
#endif
}

TEST(Files, AByteOrderMarkIsHiddenFromTheTextAndKeptByTheWrite)
{
    const QByteArray mark = "\xEF\xBB\xBF";
    struct Case
    {
        const char *name;
        std::optional<QByteArray> before; // none: no file yet
        QString read;                     // what an editor is handed
        QByteArray after;                 // the file once that text, edited, is written back
    };
    // The mark is taken off on reading and put back on writing. With two marks one is hidden and
    // the second reaches the editor as U+FEFF. The write must still add one in front, even though
    // the text already begins with that character, or the file would lose a mark on each save.
    const Case cases[] = {
        {"no mark", QByteArray("a: 1\n"), u"a: 1\n"_qs, "a: 1\nb: 2\n"},
        {"a mark", mark + "a: 1\n", u"a: 1\n"_qs, mark + "a: 1\nb: 2\n"},
        {"two marks: the second is text", mark + mark + "a: 1\n", u"\ufeffa: 1\n"_qs,
         mark + mark + "a: 1\nb: 2\n"},
        {"only a mark", mark, QString(), mark + "b: 2\n"},
        {"a new file", std::nullopt, QString(), "b: 2\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"pubspec.yaml"_qs);
        QString text;
        // Without a file nothing is read and text stays empty, as for an editor that starts a new
        // file.
        if (c.before) {
            writeFileAtomically(path, *c.before);
            text = readUtf8File(path);
        }
        EXPECT_EQ(text, c.read);
        // The text no longer shows whether there was a mark, so the write has to learn it from the
        // file it replaces.
        writeUtf8FileAtomically(path, text + u"b: 2\n"_qs);
        EXPECT_EQ(readFileBytes(path), c.after);
    }
}

TEST(Files, AtomicWriteIntoAMissingPlaceFailsAndKeepsNothingHalfWritten)
{
    // A folder cannot be replaced by a file: the write fails and the folder stays.
    QTemporaryDir dir;
    EXPECT_THROW(writeFileAtomically(dir.path(), "x"), FileSystemError);
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

TEST(Json, KeepsMemberOrderAndWritesNonAsciiAsItIs)
{
    Json value = Json::object();
    value["z"] = "ä\"\n";
    value["a"] = 1.0;
    // z stays ahead of a because members keep the order they were added in. The quote and the line
    // feed are escaped, ä is written as its two UTF-8 bytes, and 1.0 keeps its decimal part.
    EXPECT_EQ(compactJson(value), QByteArray("{\"z\":\"\xC3\xA4\\\"\\n\",\"a\":1.0}"));
    EXPECT_FALSE(parseJson("{bad").has_value());
    EXPECT_EQ(stringMember(*parseJson(R"({"k":"v","n":1})"), "k"), u"v"_qs);
    // A member of another type counts as missing; the number is not turned into text.
    EXPECT_FALSE(stringMember(*parseJson(R"({"n":1})"), "n").has_value());
}

// QUELVO_HOME moves every folder of the user's into it; without it the platform's own count.
TEST(UserFolders, QuelvoHomeMovesEveryFolderInsideIt)
{
    // The variable belongs to the whole process, so the old value is kept for the tests that run
    // later. The checks below use EXPECT, which does not leave the test, so a failed one still
    // reaches the restoring step.
    const QByteArray saved = qgetenv("QUELVO_HOME");
    QTemporaryDir home;
    // encodeName turns the path into the bytes the platform uses for file names.
    qputenv("QUELVO_HOME", QFile::encodeName(home.path()));
    EXPECT_EQ(UserFolders::config(), home.path() + u"/config"_qs);
    EXPECT_EQ(UserFolders::data(), home.path() + u"/data"_qs);
    EXPECT_EQ(UserFolders::documents(), home.path() + u"/Documents"_qs);
    EXPECT_EQ(PreferencesFile::defaultPath(), home.path() + u"/config/quelvo/preferences.json"_qs);

    qunsetenv("QUELVO_HOME");
    EXPECT_EQ(UserFolders::config(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    EXPECT_EQ(UserFolders::data(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    EXPECT_EQ(UserFolders::documents(),
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // qgetenv gives an empty array both for an unset and for an empty variable; in either case it
    // stays unset.
    if (!saved.isEmpty())
        qputenv("QUELVO_HOME", saved);
}
