// `dart` is the Flutter SDK's own: the one beside the `flutter` found on the PATH, whatever other
// Dart SDK comes first there.
#include "support/task_helpers.h"
#include "toolchain/command_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Starts `dart` through CommandRunner under a PATH made only of this test's own folders, and tells
// from the sentence it prints which script ran. The scripts are written once, and after that each
// case changes nothing but PATH. That variable belongs to the whole process, so TearDown restores
// it.
class DartBesideFlutter : public ::testing::Test
{
protected:
    void TearDown() override { qputenv("PATH", m_path); }

    // An executable script in `folder` that prints `said`.
    QString tool(const QString &folder, const QString &name, const QString &said)
    {
        QDir().mkpath(m_root.filePath(folder));
        const QString path = m_root.filePath(folder + u'/' + name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho '" + said.toUtf8() + "'\n");
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    QString folder(const QString &name) const { return m_root.filePath(name); }

    QString dartSays(const QStringList &path)
    {
        QStringList folders;
        for (const QString &each : path)
            folders << folder(each);
        // The system's folders are left out, so a `dart` installed on the machine cannot answer.
        qputenv("PATH", folders.join(u':').toUtf8());
        const QList<CommandResult> results = await(CommandRunner::run(QStringLiteral("dart")));
        return results.isEmpty() ? QString() : results.first().stdoutText().trimmed();
    }

private:
    QByteArray m_path = qgetenv("PATH");
    QTemporaryDir m_root;
};

} // namespace

TEST_F(DartBesideFlutter, TheSdksDartComesFirst)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "shell scripts";
#endif
    tool("sdk/bin", "flutter", "flutter");
    tool("sdk/bin", "dart", "the dart of the SDK");
    tool("other", "dart", "another dart");
    tool("lonely", "flutter", "flutter without dart");
    QDir().mkpath(folder("links"));
    // The "links" folder holds no `dart`, so its case passes only if the link is followed to
    // sdk/bin.
    ASSERT_TRUE(QFile::link(folder("sdk/bin/flutter"), folder("links/flutter")));
    // In the last case the first `flutter` is in "lonely", with no `dart` beside it. Plain PATH
    // order then decides: "other" wins, although a complete SDK follows.
    const struct
    {
        QStringList path;
        QString dart;
    } cases[] = {
        {{"other", "sdk/bin"}, "the dart of the SDK"},
        {{"other", "links"}, "the dart of the SDK"},
        {{"other"}, "another dart"},
        {{"lonely", "other", "sdk/bin"}, "another dart"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.join(u':').toStdString());
        EXPECT_EQ(dartSays(c.path), c.dart);
    }
}
