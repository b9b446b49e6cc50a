#include "backend_session.h"
#include "cli.h"
#include "cli_workspace.h"
#include "interrupt.h"

#include "ai/ai_code_service.h"
#include "ai/code_applier.h"
#include "ai/prompt_builder.h"
#include "ai/response_parser.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "projects/project_store.h"

#include <QFile>

#include <cstdio>

namespace {

void writeStandardOutput(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString takeProjectName(QStringList &arguments)
{
    const QString name = takeWord(arguments, QStringLiteral("NAME"));
    if (!ProjectStore::isValidName(name))
        throw UsageError(
            QStringLiteral("a project name holds only letters, digits and underscores"));
    return name;
}

// The text of a file named by an option, exactly as stored; empty when the option is absent.
QString takeTextFile(QStringList &arguments, const QString &option)
{
    const std::optional<QString> path = takeOption(arguments, option);
    return path ? readUtf8File(*path) : QString();
}

QString takeRequiredTextFile(QStringList &arguments, const QString &option)
{
    return readUtf8File(takeRequiredOption(arguments, option));
}

// Values typed into the workspace's backend dialog arrive trimmed.
QString takeTrimmedOption(QStringList &arguments, const QString &option)
{
    return trim(takeRequiredOption(arguments, option));
}

void printRecord(const GeneratedCode &record)
{
    printLine(record.toJsonText());
}

// Runs one AI operation on the named project and prints its record. The operation comes as a
// member pointer with its arguments by value: no closure object shares a statement with the
// co_await (GCC 12 frees such a closure's captures twice).
template <typename... Arguments>
QCoro::Task<int> runOperation(QString name,
                              QCoro::Task<GeneratedCode> (AiCodeService::*operation)(Arguments...),
                              Arguments... arguments)
{
    AiCodeService service;
    service.setProject(name);
    service.setControl(Interrupt::newControl());
    const GeneratedCode record = co_await (service.*operation)(std::move(arguments)...);
    printRecord(record);
    co_return 0;
}

// quelvo parse [FILE]: the answer (standard input without FILE) as the record's JSON form.
QCoro::Task<int> parse(QStringList arguments)
{
    QByteArray bytes;
    if (arguments.isEmpty()) {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly))
            throw Failure(QStringLiteral("Cannot read standard input"));
        bytes = input.readAll();
    } else {
        bytes = readFileBytes(takeWord(arguments, QStringLiteral("FILE")));
    }
    expectNoMoreArguments(arguments);
    printRecord(ResponseParser::parse(QString::fromUtf8(bytes)));
    co_return 0;
}

// quelvo prompt KIND ...: the exact prompt text, nothing added.
QCoro::Task<int> prompt(QStringList arguments)
{
    const QString kind =
        takeWord(arguments, QStringLiteral("generation, update, solve or add-backend"));
    if (kind == u"generation") {
        takeOption(arguments, QStringLiteral("--project"));
        const QString description = takeTextFile(arguments, QStringLiteral("--description-file"));
        expectNoMoreArguments(arguments);
        writeStandardOutput(PromptBuilder::generationPrompt(description));
        co_return 0;
    }
    if (kind != u"update" && kind != u"solve" && kind != u"add-backend")
        throw UsageError(QStringLiteral("unknown prompt: ") + kind);

    const QString name = takeRequiredOption(arguments, QStringLiteral("--project"));
    if (!ProjectStore::isValidName(name))
        throw UsageError(
            QStringLiteral("a project name holds only letters, digits and underscores"));
    ChangeRequest request;
    if (kind == u"update") {
        request.kind = ChangeRequest::Kind::Update;
        request.description = takeTextFile(arguments, QStringLiteral("--description-file"));
    } else if (kind == u"solve") {
        request.kind = ChangeRequest::Kind::Solve;
        request.errorText = takeTextFile(arguments, QStringLiteral("--error-file"));
    } else {
        request.kind = ChangeRequest::Kind::AddBackend;
        request.projectUrl = takeTrimmedOption(arguments, QStringLiteral("--url"));
        request.anonKey = takeTrimmedOption(arguments, QStringLiteral("--anon-key"));
    }
    expectNoMoreArguments(arguments);
    const GeneratedCode current =
        co_await CodeApplier::currentCode(ProjectStore::projectPath(name));
    writeStandardOutput(AiCodeService::promptFor(request, current.toJsonText()));
    co_return 0;
}

QCoro::Task<int> generate(QStringList arguments)
{
    const QString name = takeProjectName(arguments);
    const QString description =
        takeRequiredTextFile(arguments, QStringLiteral("--description-file"));
    expectNoMoreArguments(arguments);
    co_await openSignedInBackendSession();
    const int code = co_await runOperation(name, &AiCodeService::generateApp, description);
    co_return code;
}

// Update and solve run as the workspace runs them, so --auto-solve repairs what they break.
QCoro::Task<int> update(QStringList arguments)
{
    const QString name = takeProjectName(arguments);
    const QString description =
        takeRequiredTextFile(arguments, QStringLiteral("--description-file"));
    const bool autoSolve = takeFlag(arguments, QStringLiteral("--auto-solve"));
    expectNoMoreArguments(arguments);
    // Refused before signing in: nothing is sent and no credit spent.
    if (trim(description).isEmpty())
        throw Failure::input(QStringLiteral("Describe the change first"));
    co_await openSignedInBackendSession();
    CliWorkspace workspace(name, autoSolve);
    workspace.session().setPromptText(description);
    const OperationOutcome outcome = co_await workspace.session().updateApp();
    co_return workspace.finish(outcome);
}

QCoro::Task<int> solve(QStringList arguments)
{
    const QString name = takeProjectName(arguments);
    const QString errorText = takeRequiredTextFile(arguments, QStringLiteral("--error-file"));
    const bool autoSolve = takeFlag(arguments, QStringLiteral("--auto-solve"));
    expectNoMoreArguments(arguments);
    co_await openBackendSession();
    CliWorkspace workspace(name, autoSolve);
    const OperationOutcome outcome = co_await workspace.session().solveError(errorText);
    co_return workspace.finish(outcome);
}

QCoro::Task<int> addSupabase(QStringList arguments)
{
    const QString name = takeProjectName(arguments);
    const QString url = takeTrimmedOption(arguments, QStringLiteral("--url"));
    const QString anonKey = takeTrimmedOption(arguments, QStringLiteral("--anon-key"));
    expectNoMoreArguments(arguments);
    co_await openBackendSession();
    // As the workspace adds it: its snapshot first, its own texts, and never solved (so its
    // failure is always shown in the terminal).
    CliWorkspace workspace(name, true);
    const OperationOutcome outcome = co_await workspace.session().addSupabase(url, anonKey);
    co_return workspace.finish(outcome);
}

const CliRegistration parseRegistration{"parse", &parse};
const CliRegistration promptRegistration{"prompt", &prompt};
const CliRegistration generateRegistration{"generate", &generate};
const CliRegistration updateRegistration{"update", &update};
const CliRegistration solveRegistration{"solve", &solve};
const CliRegistration addSupabaseRegistration{"add-supabase", &addSupabase};
// The command's first name, kept for the scripts that use it.
const CliRegistration addBackendRegistration{"add-backend", &addSupabase};

} // namespace
