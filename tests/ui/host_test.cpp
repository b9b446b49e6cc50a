// The host executable as a user starts it: a copy of build/quelvo_ai_tool in a folder of its own,
// with the stand-in app library (tests/fixtures/probe_app.cpp) as data/app.so, or without one.
#include "support/build_dir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct HostRun
{
    int exitCode = -1;
    bool crashed = false;
    QByteArray standardError;
    QStringList record; // "key=value" lines of the probe app

    QStringList values(const QString &key) const
    {
        QStringList found;
        for (const QString &line : record) {
            if (line.startsWith(key + u'='))
                found << line.mid(key.size() + 1);
        }
        return found;
    }
    QString value(const QString &key) const
    {
        const QStringList found = values(key);
        return found.isEmpty() ? QStringLiteral("<none>") : found.first();
    }
};

class HostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_program = m_dir.filePath(QStringLiteral("quelvo_ai_tool"));
        ASSERT_TRUE(QFile::copy(buildDir() + QStringLiteral("/quelvo_ai_tool"), m_program))
            << "build quelvo_ai_tool first";
        QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void installProbeApp()
    {
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("data")));
        ASSERT_TRUE(QFile::copy(buildDir() + QStringLiteral("/tests/fixtures/probe_app.so"),
                                m_dir.filePath(QStringLiteral("data/app.so"))));
    }

    // Runs the copied host through /bin/sh so that arguments can hold any bytes; the working
    // folder is elsewhere, so relative paths must be resolved beside the executable.
    HostRun run(const QString &mode, const QString &shellArguments = {})
    {
        const QString recordFile = m_dir.filePath(QStringLiteral("record.txt"));
        QFile::remove(recordFile);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QUELVO_PROBE_MODE"), mode);
        environment.insert(QStringLiteral("QUELVO_PROBE_RECORD"), recordFile);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QDir::tempPath());
        process.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("exec \"$0\" ") + shellArguments, m_program});
        HostRun result;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the host did not end";
        }
        result.crashed = process.exitStatus() != QProcess::NormalExit;
        result.exitCode = process.exitCode();
        result.standardError = process.readAllStandardError();
        QFile file(recordFile);
        if (file.open(QIODevice::ReadOnly))
            result.record = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        return result;
    }

    QTemporaryDir m_dir;
    QString m_program;
};

TEST_F(HostTest, WithoutAnAppLibraryItSaysSoAndEndsWithCodeOne)
{
    const HostRun run = this->run(QStringLiteral("show"));
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.standardError.contains("Failed to create view controller.\n"))
        << run.standardError.toStdString();
}

TEST_F(HostTest, AnAppThatCannotStartEndsWithCodeOne)
{
    installProbeApp();
    const HostRun run = this->run(QStringLiteral("fail"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.standardError.contains("Failed to create view controller.\n"));
    EXPECT_EQ(run.value(QStringLiteral("argc")), QStringLiteral("0"));
}

TEST_F(HostTest, ArgumentsReachTheAppAsUtf8InOrderAndTheWindowShowsOnlyAfterTheFirstFrame)
{
    installProbeApp();
    // 'ü' as UTF-8, an empty argument, a byte that is not UTF-8 (it becomes an empty string in
    // its place) and a link.
    const HostRun run =
        this->run(QStringLiteral("show"),
                  QStringLiteral("--alpha \"$(printf 'gr\\303\\274n')\" '' \"$(printf 'x\\377y')\" "
                                 "'quelvo://login-callback?code=abc'"));
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_EQ(run.value(QStringLiteral("argc")), QStringLiteral("5"));
    EXPECT_EQ(
        run.values(QStringLiteral("arg")),
        (QStringList{QString::fromLatin1(QByteArray("--alpha").toHex()),
                     QString::fromLatin1(QByteArray("gr\xc3\xbcn").toHex()), QString(), QString(),
                     QString::fromLatin1(QByteArray("quelvo://login-callback?code=abc").toHex())}));
    EXPECT_EQ(run.value(QStringLiteral("visible-at-entry")), QStringLiteral("0"));
    EXPECT_EQ(run.value(QStringLiteral("visible-before-frame")), QStringLiteral("0"));
    EXPECT_EQ(run.value(QStringLiteral("visible-after-frame")), QStringLiteral("1"));
    // The plugins, reached through the engine: the link the program was started with, a file
    // address the launcher refuses, and a channel nobody serves.
    EXPECT_EQ(run.value(QStringLiteral("initial-link")),
              QStringLiteral("quelvo://login-callback?code=abc"));
    EXPECT_EQ(run.value(QStringLiteral("launch-file-url")), QStringLiteral("0"));
    EXPECT_EQ(run.value(QStringLiteral("unknown-channel")), QStringLiteral("unavailable"));
    EXPECT_EQ(run.value(QStringLiteral("assets")), m_dir.filePath(QStringLiteral("data/assets")));
}

TEST_F(HostTest, WithoutArgumentsTheAppGetsNoArgumentArray)
{
    installProbeApp();
    const HostRun run = this->run(QStringLiteral("show"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.value(QStringLiteral("argc")), QStringLiteral("0"));
    EXPECT_EQ(run.value(QStringLiteral("argv-null")), QStringLiteral("1"));
}

TEST_F(HostTest, TheWindowStaysHiddenWhileTheAppHasRenderedNothing)
{
    installProbeApp();
    const HostRun run = this->run(QStringLiteral("no-frame"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.value(QStringLiteral("visible-without-frame")), QStringLiteral("0"));
}

// The first frame the user sees is finished: showing the window hands the widgets their sizes,
// and what the layouts make of them is in that frame, not in one after it.
TEST_F(HostTest, TheFirstFrameShowsTheLayoutsSettled)
{
    installProbeApp();
    const HostRun run = this->run(QStringLiteral("card"));
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const std::string wanted = run.value(QStringLiteral("card-height-wanted")).toStdString();
    EXPECT_GT(std::atoi(wanted.c_str()), 0);
    EXPECT_EQ(run.value(QStringLiteral("card-height-at-first-paint")).toStdString(), wanted);
}

#ifdef Q_OS_LINUX
// Nothing before the first frame sends a request, so Qt Network (and the Kerberos and proxy
// libraries Debian's build of it pulls in) must not cost the start-up: the program as built, run
// to its first frame, has loaded no part of it. The loader's own record of what it loads tells.
TEST(HostProgram, ReachesItsFirstFrameWithoutLoadingQtNetwork)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUELVO_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QUELVO_BACKEND_URL"), QString());
    environment.insert(QStringLiteral("QUELVO_ANON_KEY"), QString());
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    process.setProcessEnvironment(environment);
    // One stream, in the order written: the loader's lines, then "first frame".
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(buildDir() + QStringLiteral("/quelvo_ai_tool"), QStringList());
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        FAIL() << "the program did not end";
    }
    const QByteArray output = process.readAll();
    const qsizetype frame = output.indexOf("first frame\n");
    ASSERT_GE(frame, 0) << output.right(2000).toStdString();
    const QByteArray beforeFrame = output.left(frame);
    ASSERT_TRUE(beforeFrame.contains("/data/app.so")) << "no record of the loader";
    for (const char *library : {"libQt6Network", "libQCoro6Network", "network.so"})
        EXPECT_FALSE(beforeFrame.contains(library)) << library << " was loaded before the frame";
}
#endif

} // namespace
