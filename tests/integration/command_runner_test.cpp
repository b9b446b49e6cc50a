/*
 * Starts real child processes through `CommandRunner` and compares what comes back with what the
 * child was made to do. A test builds a command or script, waits for it with `await`, and reads
 * either the `CommandResult` or the `CommandFailure` thrown when a command exits non-zero or
 * cannot start. Where the echo to the process's own output or its diagnostics matter, an
 * `FdCapture` is set up before the command and finished after it. The later tests pass failures on
 * to `ToolchainService::failureError`, or build them by hand, to fix the wording and the
 * `FailureKind` shown to the user. The project folder checks and the Windows path check need no
 * child process.
 */
#include "core/errors.h"
#include "support/task_helpers.h"
#include "toolchain/command_runner.h"
#include "toolchain/project_folder.h"
#include "toolchain/toolchain_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// Captures what the process writes to one of its own file descriptors (1 or 2).
class FdCapture
{
public:
    // The descriptor itself is swapped, not the `stdout` or `stderr` stream, so writes that bypass
    // stdio are captured as well.
    explicit FdCapture(int fd) : m_fd(fd)
    {
        // Text still buffered in stdio belongs to the old target. Without this flush it would come
        // out later, inside the capture.
        std::fflush(nullptr);
        m_saved = dup(fd);
        m_file = std::tmpfile();
        dup2(fileno(m_file), fd);
    }
    // Puts the descriptor back even when `FAIL()` or a fatal assertion returns early or an
    // exception leaves the test. After an explicit `finish()` it does nothing more.
    ~FdCapture() { finish(); }
    // `m_saved` doubles as the "still capturing" flag: the first call restores the descriptor and
    // reads the file, and later calls just return the same text.
    QByteArray finish()
    {
        if (m_saved >= 0) {
            // This flush must come before the descriptor is restored, or the last buffered text
            // would go to the real output and be missing from the capture.
            std::fflush(nullptr);
            dup2(m_saved, m_fd);
            close(m_saved);
            m_saved = -1;
            // `m_file` and the redirected descriptor share one file offset, which the writes have
            // left at the end, so reading has to start with a rewind.
            std::rewind(m_file);
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
                m_text.append(buffer, qsizetype(n));
            std::fclose(m_file);
        }
        return m_text;
    }

private:
    int m_fd;
    int m_saved = -1;
    FILE *m_file = nullptr;
    QByteArray m_text;
};

// Expects a NUL after each item, not just between them: "a\0\0" splits into "a", "" and "", and
// dropping the last part leaves "a" and the empty item. Empty text splits into one empty part, so
// `removeLast()` has something to remove and the result is an empty list.
QStringList nulSeparated(const QString &text)
{
    QStringList parts = text.split(QChar(u'\0'));
    parts.removeLast();
    return parts;
}

} // namespace

TEST(CommandRunner, NastyArgumentsReachTheChildWhole)
{
    // Each entry would change if a shell or a word splitter touched it: `*` would become file
    // names, `$HOME` a path, the padding would vanish and the empty string would be lost.
    const QStringList nasty = {
        u"two words"_qs, u"\"double\""_qs, u"'single'"_qs,    u"a&b"_qs,
        u"a|b"_qs,       u"a;b"_qs,        u"100%"_qs,        u"%PATH%"_qs,
        u"$HOME"_qs,     u"`id`"_qs,       u"line\nbreak"_qs, u"trailing\\"_qs,
        QString(),       u"żółw ✓"_qs,     u"  padded  "_qs,  u"*"_qs,
    };
    // `printf` repeats its format for each remaining argument, so this one format writes them all,
    // each followed by a NUL. A NUL cannot occur inside an argument, while spaces and newlines do
    // occur in this list.
    QStringList arguments{u"%s\\0"_qs};
    arguments += nasty;
    const CommandResult result = await(CommandRunner::runCommand(u"printf"_qs, arguments));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(nulSeparated(result.stdoutText()), nasty);
}

TEST(CommandRunner, SecretArgumentsAreMaskedWhereverTheLineIsWritten)
{
    const QString password = u"p@ss word&1"_qs;
    FdCapture out(1);
    // The last list holds positions in the argument list, counted from 0 without the program: `%s`
    // is 0 and the password is 1.
    const CommandResult result =
        await(CommandRunner::runCommand(u"printf"_qs, {u"%s"_qs, password}, std::nullopt, {1}));
    // Finishing before the checks lets their failure messages reach the real output instead of the
    // capture.
    const QByteArray echoed = out.finish();
    EXPECT_EQ(result.stdoutText(), password); // the child got the real value
    EXPECT_FALSE(result.command.contains(password));
    EXPECT_TRUE(result.command.contains(CommandRunner::mask()));
    // Only the start is compared, because the echo goes on with the child's own output, which here
    // is the password itself.
    EXPECT_TRUE(echoed.startsWith("$ printf %s " + CommandRunner::mask().toUtf8() + "\n"))
        << echoed.constData();

    try {
        // After `sh -c` and the script, the next word becomes `$0`. The script ignores it, so the
        // password is merely present in the command line, at position 2, when exit code 4 raises
        // the failure.
        await(CommandRunner::runCommand(u"sh"_qs, {u"-c"_qs, u"exit 4"_qs, password}, std::nullopt,
                                        {2}));
        FAIL() << "no failure";
    } catch (const CommandFailure &failure) {
        EXPECT_FALSE(failure.message.contains(password));
        EXPECT_FALSE(failure.result->command.contains(password));
        EXPECT_TRUE(failure.message.contains(CommandRunner::mask()));
        EXPECT_EQ(failure.result->exitCode, 4);
    }
}

TEST(CommandRunner, SecretsThroughTheEnvironmentStayOutOfTheArgumentList)
{
    const QString password = u"p@ss word&1"_qs;
    // Written out as `sh -c 'printf %s "$1"' sh PASSWORD`; started with the value in a variable.
    const QStringList shown{u"-c"_qs, u"printf %s \"$1\" >&2; printf '%s|' \"$@\""_qs, u"sh"_qs,
                            password};
    // The first member is the argument list really used to start the child, the second the
    // variables added to its environment. Both scripts print `"$@"` with a `|` after each item, so
    // stdout tells which list ran: `-|` for this one, the password and `|` for `shown`.
    const CommandRunner::EnvironmentSecrets secrets{
        {u"-c"_qs, u"printf %s \"$QUELVO_TEST_SECRET\" >&2; printf '%s|' \"$@\""_qs, u"sh"_qs,
         u"-"_qs},
        {{u"QUELVO_TEST_SECRET"_qs, password}}};
    FdCapture out(1);
    // Position 3 counts in `shown`, where the password stands. The list that is started has only
    // `-` there.
    const CommandResult result =
        await(CommandRunner::runCommand(u"sh"_qs, shown, std::nullopt, {3}, secrets));
    const QByteArray echoed = out.finish();
    EXPECT_EQ(result.stderrText(), password); // the child read it from its environment
    EXPECT_EQ(result.stdoutText(), u"-|"_qs); // and not from its arguments
    // The reported command is built from `shown`, with the mask in the password's place, and not
    // from the list that was started.
    EXPECT_TRUE(result.command.endsWith(u" sh "_qs + CommandRunner::mask()))
        << result.command.toStdString();
    EXPECT_TRUE(echoed.startsWith("$ " + result.command.toUtf8() + "\n")) << echoed.constData();
    EXPECT_FALSE(qEnvironmentVariableIsSet("QUELVO_TEST_SECRET")); // only the child's environment
}

TEST(CommandRunner, ScriptStopsAtTheFirstFailure)
{
    QTemporaryDir dir;
    try {
        // The first line has spaces around it and the second is empty. Neither may cause a
        // failure, so the `sh` line is the first that can stop the script.
        await(CommandRunner::run(u"  echo one  \n\nsh -c 'echo err >&2; exit 1'\ntouch third\n"_qs,
                                 dir.path()));
        FAIL() << "no failure";
    } catch (const CommandFailure &failure) {
        ASSERT_TRUE(failure.result.has_value());
        // The command is reported as its line was written, quotes included, not put together again
        // from the split words.
        EXPECT_EQ(failure.result->command, u"sh -c 'echo err >&2; exit 1'"_qs);
        EXPECT_EQ(failure.result->exitCode, 1);
        EXPECT_EQ(failure.result->stderrBytes, "err\n");
        EXPECT_TRUE(failure.message.endsWith(u", exitCode 1, workingDirectory: "_qs + dir.path()))
            << failure.message.toStdString();
        EXPECT_TRUE(failure.message.startsWith(u"/"_qs)) << "the executable's full path";
    }
    // `touch third` would have left its file in the working directory, so a missing file shows
    // that the line was not run.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"third"_qs)));
}

TEST(CommandRunner, ResultsOfEveryLineInOrder)
{
    // The first line ends in CRLF. If the carriage return stayed on the word, the output would be
    // "one\r\n" and the comparison below would fail.
    const auto results = await(CommandRunner::run(u"echo one\r\nsh -c \"echo two >&2\"\n"_qs));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0], (CommandResult{u"echo one"_qs, 0, "one\n", {}}));
    EXPECT_EQ(results[1], (CommandResult{u"sh -c \"echo two >&2\""_qs, 0, {}, "two\n"}));
    // A stream without output gets no heading, entries are separated by a blank line, and the
    // final newline of "two\n" is not carried into the text.
    EXPECT_EQ(
        ToolchainService::formatResults(results),
        u"Command: echo one\nStdout:\none\n\nCommand: sh -c \"echo two >&2\"\nStderr:\ntwo"_qs);
}

TEST(CommandRunner, QuotesAreLiteralAndUnterminatedOnesFailAfterEarlierLines)
{
    // Quoted and bare pieces that touch form one word, so `"b c"'d e'f` becomes `b cd ef`. A tab
    // separates words like a space, a backslash in single quotes stays a backslash, and `""`
    // yields an empty word.
    EXPECT_EQ(CommandRunner::splitWords(u"a \"b c\"'d e'f\t'\\n' \"\""_qs),
              (QStringList{u"a"_qs, u"b cd ef"_qs, u"\\n"_qs, QString()}));

    QTemporaryDir dir;
    struct Case
    {
        QString line;
        QString message;
    };
    const Case cases[] = {
        {u"echo \"open"_qs, u"Unmatched double quote."_qs},
        {u"echo it's"_qs, u"Unmatched single quote."_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Both cases share the folder, so the file left by the first would otherwise satisfy the
        // check in the second.
        QFile::remove(dir.filePath(u"first"_qs));
        try {
            await(CommandRunner::run(u"touch first\n"_qs + c.line, dir.path()));
            FAIL() << "no failure";
        } catch (const FormatError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
        // The file exists although a later line is malformed: quotes are checked when a line's
        // turn comes, not for the whole script beforehand.
        EXPECT_TRUE(QFile::exists(dir.filePath(u"first"_qs)));
    }
}

TEST(CommandRunner, StartFailuresFailAtOnceWithDiagnostics)
{
    QTemporaryDir dir;
    struct Case
    {
        QString executable;
        QString directory;
        // The end of what is written to standard error. Earlier text there is not compared.
        QString diagnostic;
        // Advice that `failureError` adds after the failure's own message. It is empty for the
        // missing folder, where the message stands alone.
        QString toDo;
    };
    // One case has a good folder and no such program, the other a real program and no such folder,
    // so each failure has a single cause.
    const Case cases[] = {
        {u"no_such_tool_here"_qs, dir.path(),
         u"  Check that no_such_tool_here exists\n    command: no_such_tool_here --x\n"_qs,
         u"\nInstall no_such_tool_here or put its folder on the PATH, then try again."_qs},
        {u"echo"_qs,
         dir.filePath(u"gone"_qs),
         u"Missing working directory "_qs + dir.filePath(u"gone"_qs) + u'\n',
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.executable.toStdString());
        FdCapture err(2);
        try {
            await(CommandRunner::run(c.executable + u" --x"_qs, c.directory));
            FAIL() << "no failure";
        } catch (const CommandFailure &failure) {
            // Without a started process there is no exit code or output, so `result` stays empty.
            // That is how a start failure differs from a command that ran and failed.
            EXPECT_FALSE(failure.result.has_value());
            EXPECT_TRUE(failure.message.contains(u", error: "_qs)) << failure.message.toStdString();
            EXPECT_TRUE(failure.message.endsWith(u", workingDirectory: "_qs + c.directory));
            // Nothing of the app ran: the machine's failure, never the model's to mend.
            const Failure shown =
                ToolchainService::failureError(failure, u"Failed to run app on Linux"_qs);
            EXPECT_EQ(shown.message(),
                      u"Failed to run app on Linux: "_qs + failure.message + c.toDo)
                << shown.message().toStdString();
            EXPECT_EQ(shown.kind(), FailureKind::Environment);
        }
        EXPECT_TRUE(QString::fromLocal8Bit(err.finish()).endsWith(c.diagnostic));
    }
}

namespace {

// Lines of 1024 bytes, numbered from `from`, so a kept part in the wrong place or order shows.
QByteArray kilobyteLines(int from, int to)
{
    QByteArray lines;
    lines.reserve(qsizetype(to - from) * 1024);
    // Seven digits, 1016 fill bytes and the newline make 1024 bytes. `to` is not included, so
    // `kilobyteLines(0, 8192)` is exactly 8 MB.
    for (int i = from; i < to; ++i)
        lines += QByteArray::number(i).rightJustified(7, '0') + QByteArray(1016, 'x') + '\n';
    return lines;
}

} // namespace

// A child's output is kept to its last 8 MB, starting at a line, after a line saying how much
// was left out; the copy to our own output stays whole.
TEST(CommandRunner, LongOutputKeepsItsLastEightMegabytesAndEchoesAll)
{
    const QByteArray eightMegabytes = kilobyteLines(0, 8192);
    const QByteArray longLine(9 * 1024 * 1024, 'y');
    const struct
    {
        const char *name;
        QByteArray written;
        bool toStandardError;
        QByteArray kept;
    } cases[] = {
        {"a little", kilobyteLines(0, 100), false, kilobyteLines(0, 100)},
        {"exactly 8 MB", eightMegabytes, false, eightMegabytes},
        {"one line more", kilobyteLines(0, 8193), false,
         "[\u2026 1.0 KB of earlier output left out \u2026]\n" + kilobyteLines(1, 8193)},
        {"a few bytes more, cut inside the first line", eightMegabytes + "tail", false,
         "[\u2026 1.0 KB of earlier output left out \u2026]\n" + kilobyteLines(1, 8192) + "tail"},
        {"40 MB, the ring gone round five times", kilobyteLines(0, 40960), false,
         "[\u2026 32.0 MB of earlier output left out \u2026]\n" + kilobyteLines(32768, 40960)},
        {"40 MB of standard error", kilobyteLines(0, 40960), true,
         "[\u2026 32.0 MB of earlier output left out \u2026]\n" + kilobyteLines(32768, 40960)},
        {"one line without an end", longLine, false,
         "[\u2026 1.0 MB of earlier output left out \u2026]\n" + longLine.right(8 * 1024 * 1024)},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"output"_qs);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.written);
        file.close();
        // The path is passed as `$0`, so the script can quote it and no path has to be escaped
        // into the script text.
        const QStringList arguments = {
            u"-c"_qs, c.toStandardError ? u"cat \"$0\" >&2"_qs : u"cat \"$0\""_qs, path};
        FdCapture out(1);
        const CommandResult result = await(CommandRunner::runCommand(u"sh"_qs, arguments));
        const QByteArray echoed = out.finish();
        const QByteArray &kept = c.toStandardError ? result.stderrBytes : result.stdoutBytes;
        EXPECT_EQ(kept.size(), c.kept.size()) << c.name;
        // The comparison is made inside `EXPECT_TRUE` so that a mismatch prints 80 bytes rather
        // than megabytes from both sides.
        EXPECT_TRUE(kept == c.kept) << c.name << ": " << kept.left(80).toStdString();
        // The command's line, then every byte the child wrote.
        EXPECT_TRUE(echoed.startsWith("$ sh -c ")) << c.name;
        // The first newline ends the command's line, so the rest must be exactly as long as what
        // was written. Together with the next check this rules out a "left out" line in the echo.
        // It holds for the standard error case too: that output is echoed to descriptor 1 as well.
        EXPECT_EQ(echoed.size(), echoed.indexOf('\n') + 1 + c.written.size()) << c.name;
        EXPECT_TRUE(echoed.endsWith(c.written)) << c.name;
    }

    // A failure's text says so as well.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"output"_qs);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 12288 lines are 12 MB, so 4 MB are dropped and the first line kept is number 4096, which the
    // expected text below spells out.
    file.write(kilobyteLines(0, 12288));
    file.close();
    // Never read: it only keeps 12 MB of echo out of the test's output until its destructor runs.
    FdCapture out(1);
    try {
        await(CommandRunner::runCommand(u"sh"_qs, {u"-c"_qs, u"cat \"$0\" >&2; exit 3"_qs, path}));
        ADD_FAILURE() << "no failure";
    } catch (const CommandFailure &failure) {
        EXPECT_TRUE(ToolchainService::failureError(failure, u"Build failed"_qs)
                        .toString()
                        .contains(u"\nStderr: [\u2026 4.0 MB of earlier output left out \u2026]\n"
                                  "0004096xxx"_qs));
    }
}

#ifndef _WIN32 // pipes and terminals as POSIX has them
// Nothing of this process's input reaches a child, whatever that input is: a tool that reads it
// (a password prompt) sees its end at once.
TEST(CommandRunner, ChildrenReadTheEndOfTheirInputAtOnce)
{
    // Returns the read end and hands the write end out through `keep`. While that end is open, a
    // reader that has used up the data waits instead of seeing the end.
    const auto pipeHeldOpen = [](int &keep) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        keep = ends[1];
        return ends[0];
    };
    // Returns the terminal side and hands the controlling side out through `keep`. `grantpt` and
    // `unlockpt` have to come before the terminal side is opened, and `O_NOCTTY` keeps it from
    // becoming this process's controlling terminal.
    const auto terminal = [](int &keep) {
        keep = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(keep, 0);
        grantpt(keep);
        unlockpt(keep);
        return open(ptsname(keep), O_RDWR | O_NOCTTY);
    };
    const struct
    {
        const char *name;
        std::function<int(int &)> open;
    } cases[] = {{"a pipe", pipeHeldOpen}, {"a terminal", terminal}};
    for (const auto &c : cases) {
        int writer = -1;
        const int input = c.open(writer);
        ASSERT_GE(input, 0) << c.name;
        // What a user would type, waiting there for whoever reads.
        ASSERT_EQ(write(writer, "hunter2\n", 8), 8) << c.name;
        // The fatal assertions stand above this point, so an early return cannot leave the test
        // process with a replaced standard input.
        const int saved = dup(STDIN_FILENO);
        dup2(input, STDIN_FILENO);
        close(input);

        auto control = std::make_shared<OperationControl>();
        // A child that waits for input would hang the test. After 5 s the control stops it, and
        // the `StoppedByUser` caught below becomes an answer that fails the comparison.
        QTimer::singleShot(5000, control.get(), [control] { control->stop(); });
        QElapsedTimer clock;
        clock.start();
        QString answer;
        try {
            // The shell tells the two outcomes apart: "read hunter2" if this process's input got
            // through, "end of input" if `read` found nothing.
            answer = await(CommandRunner::runCommand(
                               u"sh"_qs,
                               {u"-c"_qs, u"if IFS= read -r line; then echo \"read $line\"; "
                                          "else echo end of input; fi"_qs},
                               {}, {}, {}, control))
                         .stdoutText();
        } catch (const StoppedByUser &) {
            answer = u"still waiting after 5 s"_qs;
        }
        dup2(saved, STDIN_FILENO);
        close(saved);
        close(writer);
        EXPECT_EQ(answer, u"end of input\n"_qs) << c.name;
        // The limit lies well below the 5 s of the timer, so a pass means the child ended by
        // itself, with some room for a slow start.
        EXPECT_LT(clock.elapsed(), 3000) << c.name;
    }
}
#endif

TEST(ToolchainService, FailureErrorShowsCommandExitCodeAndStderr)
{
    // The text "ignored" must not show up: when a result is present, the error is built from its
    // command, exit code and output. Its two lines of standard error are enough, so "out" is left
    // out as well.
    const CommandFailure failure(u"ignored"_qs, CommandResult{u"flutter build apk --release"_qs, 1,
                                                              "out", "line 1\nline 2"});
    EXPECT_EQ(
        ToolchainService::failureError(failure, u"Build failed"_qs).toString(),
        u"Exception: Build failed:\nCommand: flutter build apk --release\nExit code: 1\nStderr: line 1\nline 2\n"_qs);
    EXPECT_EQ(ToolchainService::failureError(failure, u"Build failed"_qs).kind(),
              FailureKind::Code);
    // No results give empty text, and a command without output gives just its own line, with no
    // headings.
    EXPECT_EQ(ToolchainService::formatResults({}), QString());
    EXPECT_EQ(ToolchainService::formatResults({CommandResult{u"x"_qs, 0, {}, {}}}),
              u"Command: x"_qs);
}

TEST(ProjectFolder, ChecksInOrder)
{
    // Gives the failure's message, or an empty string when the check passes, which is what the
    // last use below expects.
    auto messageOf = [](const std::optional<QString> &folder) {
        return failureMessageOfCall([&] { ProjectFolder::check(folder); });
    };
    EXPECT_EQ(messageOf(std::nullopt), u"No project selected"_qs);

    QTemporaryDir root;
    const QString folder = root.filePath(u"demo"_qs);
    // From here each step puts right only the condition just reported, so the next message shows
    // which check comes after it.
    EXPECT_EQ(messageOf(folder), u"Project directory does not exist: "_qs + folder);
    QDir().mkpath(folder);
    EXPECT_EQ(messageOf(folder), u"Not a valid Flutter project: pubspec.yaml not found"_qs);
    // The file stays empty: the check asks only that `pubspec.yaml` exists, not what is in it.
    QFile pubspec(folder + u"/pubspec.yaml"_qs);
    ASSERT_TRUE(pubspec.open(QIODevice::WriteOnly));
    pubspec.close();
    EXPECT_EQ(messageOf(folder), QString());
    EXPECT_EQ(ProjectFolder::check(folder).path(), folder);
}

// The SDK prints compile errors and "no device" on standard output and may leave standard error
// empty; the failure then carries the end of the output, and a machine that lacks something is
// told so instead of being handed to the model.
TEST(ToolchainService, FailureShowsTheOutputWhenStderrSaysLittleAndNamesWhatTheMachineLacks)
{
    QByteArray longOutput;
    for (int i = 1; i <= 70; ++i)
        longOutput += "line " + QByteArray::number(i) + '\n';
    struct Case
    {
        const char *name;
        QByteArray out;
        QByteArray err;
        // The text after "Stderr: " + err + "\n".
        QString tail;
        FailureKind kind;
        // The heading before the command: just "Failed:", or the advice when the output names
        // something the machine lacks.
        QString firstLine;
    };
    const QString noDevice = u"No supported devices found with name or id matching 'linux'.\n"_qs;
    QString last60;
    // The last line gets no newline here, because the case that uses `last60` adds it.
    for (int i = 11; i <= 70; ++i)
        last60 += u"line "_qs + QString::number(i) + (i < 70 ? u"\n"_qs : QString());
    // Standard output is added when standard error is empty or a single generic line, and there is
    // some output to show. Two lines of standard error are enough without it. A missing device is
    // recognised from standard output, the missing toolchains from standard error, and these cases
    // change the kind to `Environment`.
    const Case cases[] = {
        {"stdout only", "lib/main.dart:3:1: Error: Expected ';'\n", "",
         u"Output:\nlib/main.dart:3:1: Error: Expected ';'\n"_qs, FailureKind::Code, u"Failed:"_qs},
        {"one generic stderr line", longOutput, "Build process failed.\n",
         u"Output:\n"_qs + last60 + u'\n', FailureKind::Code, u"Failed:"_qs},
        {"stderr that tells", "progress\n", "e: first\ne: second\n", QString(), FailureKind::Code,
         u"Failed:"_qs},
        {"no output at all", "", "", QString(), FailureKind::Code, u"Failed:"_qs},
        {"no device", noDevice.toUtf8(), "", u"Output:\n"_qs + noDevice, FailureKind::Environment,
         u"Failed: this computer has no such device. Choose another platform, or start or "
         "connect the device (`flutter devices` lists what Flutter sees)."_qs},
        {"no Visual Studio", "",
         "Unable to find suitable Visual Studio toolchain. Please run `flutter doctor` for more "
         "details.\n",
         QString(), FailureKind::Environment,
         u"Failed: Visual Studio with the \"Desktop development with C++\" workload is needed. "
         "Install it, then try again (`flutter doctor` tells what is missing)."_qs},
        {"no Android SDK", "",
         "No Android SDK found. Try setting the ANDROID_HOME environment variable.\n", QString(),
         FailureKind::Environment,
         u"Failed: the Android SDK is needed. Install Android Studio, or set ANDROID_HOME to the "
         "SDK, then try again (`flutter doctor` tells what is missing)."_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CommandFailure failure(u"ignored"_qs,
                                     CommandResult{u"flutter run -d linux"_qs, 1, c.out, c.err});
        const Failure shown = ToolchainService::failureError(failure, u"Failed"_qs);
        EXPECT_EQ(shown.kind(), c.kind);
        // The newline after standard error is there even if that text is empty or already ends in
        // one. "Build process failed.\n" is therefore followed by a blank line before "Output:".
        const QString expected = c.firstLine +
                                 u"\nCommand: flutter run -d linux\nExit code: 1\n"
                                 "Stderr: "_qs +
                                 QString::fromUtf8(c.err) + u'\n' + c.tail;
        EXPECT_EQ(shown.message(), expected);
    }
}

TEST(ToolchainService, WindowsBuildsRefuseThePathCharactersMsBuildCannotTake)
{
    // Spaces, parentheses, `@`, `-` and `_` are accepted. The refused paths each contain one of
    // `&`, `'`, `#` and `;`, so a failing case points to a single character.
    const struct
    {
        const char *path;
        bool refused;
    } cases[] = {
        {"/home/ann/Quelvo Projects/my_app", false},
        {"/home/ann/apps (old)/@work/my-app_2", false},
        {"/home/ann/R&D/my_app", true},
        {"/home/ann/it's/my_app", true},
        {"/home/ann/#1/my_app", true},
        {"/home/ann/a;b/my_app", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // An empty optional means the path can be used; otherwise it holds the text for the user,
        // which has to say what to do about it.
        const std::optional<QString> problem =
            ToolchainService::windowsPathProblem(QString::fromUtf8(c.path));
        EXPECT_EQ(problem.has_value(), c.refused);
        if (problem) {
            EXPECT_TRUE(problem->contains(u"Move the project"_qs)) << problem->toStdString();
        }
    }
}
