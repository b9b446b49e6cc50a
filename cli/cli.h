#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// A sub-command of `quelvo`: gets the words after its name, returns the exit code; failures
// are thrown and printed by main.
using CliHandler = QCoro::Task<int> (*)(QStringList arguments);

// Registers a sub-command at start-up; define one per command in the file that implements it.
struct CliRegistration
{
    CliRegistration(const char *name, CliHandler handler);
};

// Wrong usage: main prints the message and the usage text and exits with 2.
class UsageError : public std::exception
{
public:
    explicit UsageError(QString message) : message(std::move(message)) {}
    QString message;
};

// Removes "--name VALUE" from the arguments and returns VALUE; no value when absent.
std::optional<QString> takeOption(QStringList &arguments, const QString &name);
QString takeRequiredOption(QStringList &arguments, const QString &name);
// Removes a "--name" switch; true when it was there.
bool takeFlag(QStringList &arguments, const QString &name);
// Removes and returns the first remaining word.
QString takeWord(QStringList &arguments, const QString &what);
// The first remaining word as the name of a folder directly in the projects root, never a path
// that leaves it.
QString takeProjectFolderName(QStringList &arguments);
void expectNoMoreArguments(const QStringList &arguments);

// One line of standard input without its line break (passwords never come from arguments).
QString readStandardInputLine();

// Writes text and a line break to standard output.
void printLine(const QString &text);
