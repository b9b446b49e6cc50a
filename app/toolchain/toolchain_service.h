#pragma once

#include "core/command_result.h"
#include "core/errors.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Binds the command runner to one project folder: the validity check before every project
// command and the texts that results and failures are shown as. Each screen owns one.
//
// A screen closed mid-operation destroys its service while the operation's task runs on, so every
// operation copies the folder before its first suspension and never touches the service after it.
class ToolchainService
{
public:
    // Binds the service to the project's folder under the projects root. A name that is empty,
    // "." or "..", or holds a separator, is refused and leaves the service unbound.
    QCoro::Task<> setProject(QString name);

    // Raises "No project selected", "Project directory does not exist: ..." or
    // "Not a valid Flutter project: pubspec.yaml not found".
    QCoro::Task<> ensureProject() const;
    // The same check on a folder, at once; returns the folder. The operations of the tools that
    // take a folder rather than a service run it too.
    static QString checkProject(const std::optional<QString> &folder);

    const std::optional<QString> &projectFolder() const { return m_projectFolder; }

    static QString formatResults(const QList<CommandResult> &results);
    static Failure failureError(const CommandFailure &failure, const QString &label);

    // Runs the app on one of runDevices() until it is closed (run_app.cpp).
    QCoro::Task<QString> runApp(QString device) const;
    // A release build for "apk", "web" or "appbundle", in any letter case (build_target.cpp).
    QCoro::Task<QString> build(QString target) const;

    // Project tools (app/tools). The password never appears in the report or a failure.
    QCoro::Task<QString> generateKeystore(QString alias, QString password) const;
    QCoro::Task<QString> currentVersion() const;
    QCoro::Task<QString> updateVersion(QString version, QString buildNumber) const;
    QCoro::Task<QString> renameApp(QString name) const;
    QCoro::Task<QString> changePackageName(QString packageName) const;
    QCoro::Task<QString> changeAppIcon(QString imagePath) const;
    QCoro::Task<QString> createSplashScreen(QString imagePath, QString colour) const;

private:
    std::optional<QString> m_projectFolder;
};
