#pragma once

#include "toolchain/project_folder.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

// The project tools once, for every front end: the workspace's dialogs and `quelvo tool` take a
// tool's label, its command-line name and its work from the same entry, so the two cannot drift.

// The values each tool works with, as its dialog collects them or its command line gives them.
struct KeystoreValues
{
    QString alias;
    QString password;
    // The user confirmed replacing the signing the project's release builds already use.
    bool replaceSigning = false;
};
struct VersionValues
{
    QString version;
    QString buildNumber;
};
struct AppNameValues
{
    QString name;
};
struct PackageNameValues
{
    QString packageName;
};
struct PermissionsValues
{
    QStringList permissions;
};
struct ManualPermissionValues
{
    QString permission;
};
struct AssetsValues
{
    QStringList files;
};
struct AppIconValues
{
    QString image;
};
struct SplashScreenValues
{
    QString image;
    QString colour;
};

// One tool's values; which alternative it holds names the tool.
using ProjectToolValues =
    std::variant<KeystoreValues, VersionValues, AppNameValues, PackageNameValues, PermissionsValues,
                 ManualPermissionValues, AssetsValues, AppIconValues, SplashScreenValues>;

// A tool's work, given the project folder checked when the operation starts (the type of
// WorkspaceSession::ToolAction). Called once, so nothing it needs lives only in its closure.
using ProjectToolAction = std::function<QCoro::Task<QString>(ProjectFolder)>;

// The words after a tool's name on the command line, read the way the command line reads its
// own: each read removes what it took, and wrong use raises the command line's usage error.
class ToolArguments
{
public:
    virtual ~ToolArguments() = default;

    // The first remaining word; raises "missing " + what when there is none.
    virtual QString word(const QString &what) = 0;
    // Every remaining word, at least one; raises "missing " + what when there is none.
    virtual QStringList words(const QString &what) = 0;
    // "--name VALUE": its value, or none when the option is absent.
    virtual std::optional<QString> option(const QString &name) = 0;
    virtual QString requiredOption(const QString &name) = 0;
    // Whether the word `name` ("--replace-signing") stands among the remaining words.
    virtual bool flag(const QString &name) = 0;
    virtual void expectEnd() = 0;
    // A line of standard input: secrets never come from arguments.
    virtual QString secretLine() = 0;
    [[noreturn]] virtual void refuse(const QString &message) = 0;
};

struct ProjectTool
{
    // The operation's label in the terminal, the status line and the history.
    QString label;
    // `quelvo tool NAME <cliName> ...`.
    QString cliName;
    // The tool's values from its words; none when the words only ask what the project holds now
    // (only for a tool with `current`).
    std::optional<ProjectToolValues> (*parse)(ToolArguments &arguments);
    // The work for values of this tool.
    std::function<ProjectToolAction(const ProjectToolValues &values)> action;
    // Why the values cannot be used, found before anything runs (a dialog shows it and stays
    // open); none when they can. The work checks the same again and raises it as the input's.
    std::function<std::optional<QString>(const ProjectToolValues &values)> problem;
    // What the tool would change, as the project holds it now; null for a tool that shows nothing.
    QCoro::Task<QString> (*current)(ProjectFolder folder) = nullptr;
    // The alternative of ProjectToolValues this tool takes.
    std::size_t valuesIndex = 0;
};

namespace ProjectTools {

// Every tool, in the toolbar's order.
const std::vector<ProjectTool> &all();
// The tool with this command-line name, or nullptr.
const ProjectTool *named(const QString &cliName);
// The tool these values are for.
const ProjectTool &of(const ProjectToolValues &values);
// Why these values cannot be used by their tool, or none.
std::optional<QString> problemWith(const ProjectToolValues &values);

} // namespace ProjectTools
