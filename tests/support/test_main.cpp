// The main of every test: each test gets its own HOME and XDG folders (so its own Documents
// folder and preferences), the stand-in flutter/dart first on PATH, and a Qt application. Qt's
// warnings of a child process left running or an exception nobody handled fail the test.
#include "core/platform.h"
#include "core/preferences_file.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// Points HOME and the XDG folders into `root`, and the preferences store at its file there.
void useHome(const QString &root)
{
    const QByteArray path = QFile::encodeName(root);
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    qputenv("XDG_DOCUMENTS_DIR", path + "/Documents");
    qputenv("XDG_RUNTIME_DIR", path + "/.runtime");
#ifdef _WIN32
    // Windows' known folders come from the registry, whatever the environment says: the program's
    // own switch moves its folders, for this process and the programs a test starts.
    qputenv("USERPROFILE", path);
    qputenv("QUELVO_HOME", path);
#endif
    QDir().mkpath(root + QStringLiteral("/.runtime"));
    QFile::setPermissions(root + QStringLiteral("/.runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Platform::setPreferences(std::make_unique<PreferencesFile>(PreferencesFile::defaultPath()));
}

// A fresh HOME for each test; the program's own again between tests.
class HomePerTest : public ::testing::EmptyTestEventListener
{
public:
    explicit HomePerTest(QString programHome) : m_programHome(std::move(programHome)) {}

    void OnTestStart(const ::testing::TestInfo &) override
    {
        m_home = std::make_unique<QTemporaryDir>();
        useHome(m_home->path());
    }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        useHome(m_programHome);
        m_home.reset();
    }

private:
    QString m_programHome;
    std::unique_ptr<QTemporaryDir> m_home;
};

// Warnings that reveal a fault of the code under test even when every expectation held.
bool isFault(const QString &message)
{
    return message.startsWith(QLatin1String("QProcess: Destroyed while process")) ||
           message.contains(QLatin1String("unhandled exception"), Qt::CaseInsensitive) ||
           message.contains(
               QLatin1String("Qt has caught an exception thrown from an event handler"));
}

QtMessageHandler g_previousHandler = nullptr;
bool g_faultOutsideTests = false;

void failOnFaults(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (!isFault(message))
        return;
    if (::testing::UnitTest::GetInstance()->current_test_info())
        ADD_FAILURE() << "Qt reported: " << message.toStdString();
    else
        g_faultOutsideTests = true;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useHome(home.path());
#ifdef _WIN32
    // The stand-in SDK as the real one comes on Windows: batch files, run through cmd.exe.
    qputenv("PATH", QByteArray(QUELVO_TEST_TOOLS_DIR) + "/windows;" + qgetenv("PATH"));
    if (qEnvironmentVariableIsEmpty("QUELVO_SDK_BRIDGE"))
        qputenv("QUELVO_SDK_BRIDGE", QByteArray(QUELVO_BUILD_DIR) + "/tests/sdk_bridge.exe");
#else
    qputenv("PATH", QByteArray(QUELVO_TEST_TOOLS_DIR) + ':' + qgetenv("PATH"));
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new HomePerTest(home.path()));
    g_previousHandler = qInstallMessageHandler(failOnFaults);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelvo"));
    Platform::registerCoreServices();
    const int result = RUN_ALL_TESTS();
    return result == 0 && g_faultOutsideTests ? 1 : result;
}
