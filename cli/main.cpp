/*
 * Runs one quelvo command per process: the first word picks a handler from a table, and main waits
 * for the handler's coroutine and returns its result as the exit code. The table is filled before
 * main starts, by the CliRegistration objects of the command sources. Handlers consume their words
 * through the take functions, which remove what they return, so expectNoMoreArguments must come
 * after them to catch what is left over. Failures reach main as exceptions and become exit code
 * 130 for a stop, 2 for wrong usage and 1 for the rest.
 */
#include "cli.h"
#include "core/allocator.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/platform.h"
#include "core/wait_for_task.h"
#include "interrupt.h"
#include "projects/project_store.h"
#include "toolchain/operation_control.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>

namespace {

std::map<std::string, CliHandler> &commands()
{
    // Created on first use, because registrations in other source files may run before this file's
    // globals are initialised. A plain global map could still be unconstructed then.
    static std::map<std::string, CliHandler> table;
    return table;
}

// Written by hand, not built from the table: a command registered elsewhere appears here only when
// its line is added.
const char usage[] =
    R"(usage: quelvo COMMAND [ARGUMENTS]

  signup --email E --full-name N [--country C] [--dial-code D] [--phone P]
                                                           (password, then confirmation, on stdin)
  login --email E                                          (password on stdin)
  logout
  whoami                                                   (JSON {"full_name","projects","credits"})
  projects list | create NAME | delete NAME
  parse [FILE]                                             (answer text -> GeneratedCode JSON)
  prompt generation|update|solve|add-backend [--project NAME] [--description-file F]
         [--error-file F] [--url U --anon-key K]
  generate NAME --description-file F
  update NAME --description-file F [--auto-solve]
  solve NAME --error-file F [--auto-solve]
  add-supabase NAME --url U --anon-key K                    (also as add-backend)
  run NAME --device D [--auto-solve]
  devices                                                  (the devices D of this computer)
  build NAME apk|web|appbundle [--auto-solve]
  files NAME tree | new FILE | delete RELPATH               (tree: 2 spaces a level, folders end in /)
  history NAME                       (snapshots taken before each change, newest first, one a line:
                                      ID  YYYY-MM-DD HH:MM:SS  LABEL  N files changed)
  undo NAME [ID]                     (the files as they were before that snapshot's operation;
                                      without ID, before the last operation)
  tool NAME signing --alias A [--replace-signing] [--auto-solve]  (password on stdin)
  tool NAME version [--set X.Y.Z --build N]
  tool NAME app-name TEXT | package ID
  tool NAME permissions P... | manual-permission P | assets FILE... | icon FILE
  tool NAME splash FILE --color '#RRGGBB'

Output goes to standard output; diagnostics and the workspace's terminal lines to standard
error. Every tool except reading the version takes --auto-solve as well. Exit codes: 0 success,
1 failure, 2 wrong usage. QUELVO_BACKEND_URL and QUELVO_ANON_KEY select the backend; without
them the commands use the program's local backend and its sign-in.
)";

} // namespace

CliRegistration::CliRegistration(const char *name, CliHandler handler)
{
    // A second registration of the same name would silently replace the first. Two names may share
    // one handler, as add-supabase and add-backend do.
    commands()[name] = handler;
}

// Only the first occurrence is taken, so a repeated option stays behind for expectNoMoreArguments
// to refuse. The following word is the value even if it starts with dashes. From "--email a NAME"
// it returns "a" and leaves "NAME".
std::optional<QString> takeOption(QStringList &arguments, const QString &name)
{
    const qsizetype at = arguments.indexOf(name);
    if (at < 0)
        return std::nullopt;
    // Guards the access below: with the option as the last of three words, at is 2 and 2 + 1
    // reaches the size.
    if (at + 1 >= arguments.size())
        throw UsageError(name + QStringLiteral(" needs a value"));
    QString value = arguments.at(at + 1);
    arguments.remove(at, 2);
    return value;
}

// An empty value counts as given; only an absent option is reported as missing.
QString takeRequiredOption(QStringList &arguments, const QString &name)
{
    auto value = takeOption(arguments, name);
    if (!value)
        throw UsageError(QStringLiteral("missing ") + name);
    return *value;
}

bool takeFlag(QStringList &arguments, const QString &name)
{
    // Removes one match, so a switch given twice leaves a word that is refused later.
    return arguments.removeOne(name);
}

// Takes whatever stands first, even an option, so the order in which a handler calls the take
// functions decides which word orders it accepts. The second parameter only names the word in the
// error message.
QString takeWord(QStringList &arguments, const QString &what)
{
    if (arguments.isEmpty())
        throw UsageError(QStringLiteral("missing ") + what);
    return arguments.takeFirst();
}

QString takeProjectFolderName(QStringList &arguments)
{
    const QString name = takeWord(arguments, QStringLiteral("NAME"));
    if (!ProjectStore::isFolderName(name))
        throw UsageError(QStringLiteral("not a project name: ") + name);
    return name;
}

void expectNoMoreArguments(const QStringList &arguments)
{
    if (!arguments.isEmpty())
        throw UsageError(QStringLiteral("unexpected argument: ") + arguments.first());
}

QString readStandardInputLine()
{
    std::string line;
    // At end of input the string stays empty, so a missing line and a blank one look the same to
    // the caller.
    std::getline(std::cin, line);
    // Input with Windows line endings can leave a carriage return after getline, which would
    // otherwise become part of a password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

void printLine(const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Flushed line by line, so a program reading through a pipe sees each line while a long
    // command is still running.
    std::fflush(stdout);
}

int main(int argc, char **argv)
{
    keepLargeBlocksForReuse();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quelvo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUELVO_VERSION));
    // Keeps standard output for results. A command that creates a CliWorkspace switches this to
    // standard output later.
    setConsoleStream(ConsoleStream::StandardError);
    Platform::registerCoreServices();
    // Ends, when main returns, whatever the command left running.
    OperationControls controls;
    // Needs the application object, to which the signal notifier is attached. The registry is
    // declared after the application, so it is destroyed first.
    Interrupt::install(controls);

    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty() || arguments.first() == u"--help" || arguments.first() == u"-h") {
        // Help that was asked for is a result, on standard output with 0; a call without a command
        // is wrong usage, on standard error with 2.
        std::fputs(usage, arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? 2 : 0;
    }
    const std::string name = arguments.takeFirst().toStdString();
    const auto command = commands().find(name);
    if (command == commands().end()) {
        std::fprintf(stderr, "quelvo: unknown command '%s'\n\n%s", name.c_str(), usage);
        return 2;
    }
    try {
        return waitForTask(command->second(arguments));
    } catch (const StoppedByUser &) {
        // The same line and exit code as when an interrupt ends the program at once, so callers
        // see one kind of stop.
        std::fputs(Interrupt::stoppedLine(), stderr);
        return Interrupt::exitCode;
    } catch (const UsageError &error) {
        // Must stay ahead of the general handler: UsageError derives from std::exception and would
        // otherwise end with 1 and no usage text.
        std::fprintf(stderr, "quelvo: %s\n\n%s", qPrintable(error.message), usage);
        return 2;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", errorString(error).toUtf8().constData());
        return 1;
    }
}
