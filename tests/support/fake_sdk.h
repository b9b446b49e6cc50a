#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

// The build scripts of the starter that the stand-in `flutter create` writes: Groovy as older
// Flutter releases, or Kotlin DSL (build.gradle.kts) as current ones.
enum class FlutterStarter { Groovy, Kotlin };

// "Groovy" or "Kotlin", for the names of parameterised tests and in their messages.
void PrintTo(FlutterStarter starter, std::ostream *out);
std::string starterName(const ::testing::TestParamInfo<FlutterStarter> &info);

// The app module's build script of a starter, relative to the project folder.
QString appBuildScript(FlutterStarter starter);

class QProcess;
// Starts a stand-in tool (flutter, dart, keytool) found on the PATH as the program starts it: on
// Windows the stand-ins are batch files, which only cmd.exe runs, quoted as the program quotes.
// Starts nothing when the arguments cannot be passed there.
void startStandIn(QProcess &process, const QString &tool, const QStringList &arguments);

// One call of the stand-in flutter/dart as its log recorded it.
struct FakeSdkCall
{
    QString tool; // "flutter" or "dart"
    QStringList
        arguments; // one per line in the log: an argument holding a line feed shows as several
    QString workingDirectory;
};

// Switches the stand-in SDK's call log on for the lifetime of the object and reads it back;
// failOn() makes the named command fail. The destructor clears every switch it set.
class FakeSdk
{
public:
    explicit FakeSdk(FlutterStarter starter = FlutterStarter::Groovy);
    ~FakeSdk();
    FakeSdk(const FakeSdk &) = delete;
    FakeSdk &operator=(const FakeSdk &) = delete;

    QList<FakeSdkCall> calls() const;
    // Each call as "tool arg1 arg2 ...", for compact expectations.
    QStringList commandLines() const;
    void clearLog();

    // command: "create", "pub get", "build apk", "flutter run", "dart run rename_app:main", ...
    // (comma-separated for several).
    // The failure prints `standardOutput` (none by default), then `standardError` (a short line
    // by default).
    void failOn(const QString &command, int exitCode = 1,
                std::optional<QString> standardError = std::nullopt,
                std::optional<QString> standardOutput = std::nullopt);
    void stopFailing();
    // Every call waits this long before it acts (a child that is still running a moment later).
    void setDelay(double seconds);
    // As setDelay, and every call writes a line to each of its streams ten times a second
    // while it waits, as a long build does.
    void setLongRun(double seconds);
    // `flutter run` prints the app's logLines lines ("flutter: App line 1", ...), then stays
    // until it is stopped, as the real one does while the app runs.
    void setAppRuns(int logLines);
    // The processes of the calls that waited: each tool itself and the child it waited in.
    QList<qint64> waitingProcessIds() const;
    // Those of them still running (Linux).
    QList<qint64> livingWaitingProcesses() const;

    QString logPath() const;

private:
    QTemporaryDir m_dir;
};
