#pragma once

#include "core/command_result.h"
#include "core/errors.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Binds the command runner to one project folder: the validity check before every project
// command and the texts that results and failures are shown as. Each screen owns one.
class ToolchainService
{
public:
    // Binds the service to the project's folder under the projects root.
    QCoro::Task<> setProject(QString name);

    // Raises "No project selected", "Project directory does not exist: ..." or
    // "Not a valid Flutter project: pubspec.yaml not found".
    QCoro::Task<> ensureProject() const;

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
