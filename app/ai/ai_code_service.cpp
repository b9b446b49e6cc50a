/*
 * Runs the AI operations on the bound project as a chain: check, prompt, answer, parse, write.
 * generateApp has a coroutine of its own; update, solve and add-backend fill a ChangeRequest and
 * share changeApp, which sends the current code along and merges the answer into it. Operations
 * work on copies of the folder, clients and control, so setProject and setControl must come before
 * the start and do not redirect an operation already running. An exception that leaves a step ends
 * the chain there, and files written earlier stay.
 */
#include "ai_code_service.h"

#include "code_applier.h"
#include "prompt_builder.h"
#include "response_parser.h"

#include "backend/important_settings.h"
#include "core/console.h"
#include "core/errors.h"
#include "core/text.h"
#include "projects/project_history.h"
#include "projects/project_store.h"

namespace {

// The files as they were before the model's files are written; a failure of the history is
// reported and the operation goes on.
void recordHistory(const QString &folder, const QString &label)
{
    try {
        ProjectHistory(folder).record(label);
    } catch (const std::exception &error) {
        consoleLine(QStringLiteral("History: ") + errorString(error));
    }
}

GeminiClient::Operation operationOf(ChangeRequest::Kind kind)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points out a
    // new Kind; without a case of its own it would be sent as AddBackend.
    switch (kind) {
    case ChangeRequest::Kind::Update:
        return GeminiClient::Operation::Update;
    case ChangeRequest::Kind::Solve:
        return GeminiClient::Operation::Solve;
    case ChangeRequest::Kind::AddBackend:
        break;
    }
    return GeminiClient::Operation::AddBackend;
}

} // namespace

AiCodeService::AiCodeService(BackendClient *client)
    : m_client(client), m_usage(client), m_gemini(client)
{
}

void AiCodeService::setProject(const QString &name)
{
    // A refused name unbinds: later operations must not act on the project bound before.
    m_projectFolder.clear();
    m_projectFolder = ProjectStore::checkedProjectPath(name);
}

void AiCodeService::setControl(OperationControlPointer control)
{
    // The client gets its pointer first, because the next line moves from control.
    m_gemini.setControl(control);
    m_control = std::move(control);
}

void AiCodeService::requireProject(const QString &folder)
{
    if (folder.isEmpty())
        throw Failure(QStringLiteral("No project selected"));
}

QCoro::Task<> AiCodeService::spendCredit(UsageService usage, BackendClient *client)
{
    // Both refusals throw before the caller has sent a prompt. The balance is checked even when
    // the backend does the charging, so a user without credit is turned away without a model
    // request.
    ImportantSettings settings(client);
    // Awaited into variables: GCC 12 crashes on resuming a co_await inside an if condition.
    const bool hasCredits = co_await usage.hasCredits();
    if (!hasCredits)
        throw InsufficientCreditsFailure();
    const bool chargedByBackend = co_await settings.creditsChargedByBackend();
    // Deducting here too would cost the user two credits.
    if (chargedByBackend)
        co_return;
    const bool deducted = co_await usage.deductCredit();
    if (!deducted)
        throw Failure(QStringLiteral("Failed to deduct credit"));
}

QCoro::Task<GeneratedCode> AiCodeService::generateApp(QString description)
{
    const QString folder = m_projectFolder;
    BackendClient *client = m_client;
    UsageService usage = m_usage;
    GeminiClient gemini = m_gemini;
    gemini.setOperation(GeminiClient::Operation::Generate);
    const OperationControlPointer control = m_control;
    requireProject(folder);
    co_await spendCredit(usage, client);
    // The starter project, before anything of the model's (its answer's log among them) is
    // written.
    recordHistory(folder, QStringLiteral("Generate App"));
    const QString prompt = PromptBuilder::generationPrompt(description);
    const QString answer = co_await gemini.generate(prompt, folder);
    GeneratedCode record = ResponseParser::parse(answer);
    co_await CodeApplier::saveFiles(folder, record);
    // The code is on disk by now: a stop during the fetch leaves through here as StoppedByUser,
    // and the saved files and the changed pubspec.yaml remain.
    co_await CodeApplier::applyDependencies(folder, record, control);
    co_return record;
}

QCoro::Task<GeneratedCode> AiCodeService::updateApp(QString description)
{
    ChangeRequest request;
    request.kind = ChangeRequest::Kind::Update;
    request.description = std::move(description);
    return mergedOf(change(std::move(request)));
}

QCoro::Task<GeneratedCode> AiCodeService::solveError(QString errorText)
{
    ChangeRequest request;
    request.kind = ChangeRequest::Kind::Solve;
    request.errorText = std::move(errorText);
    return mergedOf(change(std::move(request)));
}

QCoro::Task<GeneratedCode> AiCodeService::addBackend(QString projectUrl, QString anonKey)
{
    ChangeRequest request;
    request.kind = ChangeRequest::Kind::AddBackend;
    request.projectUrl = std::move(projectUrl);
    request.anonKey = std::move(anonKey);
    return mergedOf(change(std::move(request)));
}

QCoro::Task<AppliedChange> AiCodeService::change(ChangeRequest request)
{
    // Not a coroutine: the members are copied into changeApp's parameters during this call, and
    // changeApp is static, so the running task does not read the service again.
    return changeApp(std::move(request), m_projectFolder, m_client, m_usage, m_gemini, m_control);
}

QCoro::Task<GeneratedCode> AiCodeService::mergedOf(QCoro::Task<AppliedChange> change)
{
    // The task is a by-value parameter, so this frame keeps it alive until it finishes; its
    // exceptions come out of the co_await and pass to the caller.
    AppliedChange applied = co_await std::move(change);
    co_return std::move(applied.merged);
}

QString AppliedChange::summary() const
{
    QStringList lines;
    for (const auto &[path, lineCount] : writtenFiles)
        lines << QStringLiteral("Changed ") + path + QStringLiteral(" (") +
                     QString::number(lineCount) +
                     (lineCount == 1 ? QStringLiteral(" line)") : QStringLiteral(" lines)"));
    if (lines.isEmpty())
        return QStringLiteral("No file changed");
    return lines.join(u'\n');
}

QString AiCodeService::promptFor(const ChangeRequest &request, const QString &currentCode)
{
    // The texts are all strings and the builders order them differently (code first for an update,
    // error first for a solve), so the compiler can miss a swapped pair.
    switch (request.kind) {
    case ChangeRequest::Kind::Update:
        return PromptBuilder::updatePrompt(currentCode, request.description);
    case ChangeRequest::Kind::Solve:
        return PromptBuilder::solvePrompt(request.errorText, currentCode);
    case ChangeRequest::Kind::AddBackend:
        break;
    }
    return PromptBuilder::addBackendPrompt(currentCode, request.anonKey, request.projectUrl);
}

QCoro::Task<AppliedChange> AiCodeService::changeApp(ChangeRequest request, QString folder,
                                                    BackendClient *client, UsageService usage,
                                                    GeminiClient gemini,
                                                    OperationControlPointer control)
{
    gemini.setOperation(operationOf(request.kind));
    requireProject(folder);
    // A missing lib, an unreadable one and one without code all come back as a record without
    // files, so all three end in the failure below.
    const GeneratedCode current = co_await CodeApplier::currentCode(folder);
    if (current.files.isEmpty())
        throw Failure(QStringLiteral("No previous code found. Generate code first."));
    // Comes after the check above, so an update of a project without code costs nothing.
    if (request.kind == ChangeRequest::Kind::Update)
        co_await spendCredit(usage, client);

    const QString prompt = promptFor(request, current.toJsonText());
    const QString answer = co_await gemini.generate(prompt, folder);
    const GeneratedCode parsed = ResponseParser::parse(answer);
    // The placeholder main file would replace the project's own: an answer without code
    // changes nothing.
    if (ResponseParser::holdsOnlyDefaultCode(parsed))
        throw Failure(QStringLiteral(
            "The AI response contained no usable code; the project files were left unchanged"));

    // Reads lib again instead of reusing current: a file edited while the model was answering
    // keeps that edit unless the answer names it.
    GeneratedCode merged = co_await CodeApplier::mergeWithCurrent(folder, parsed);
    co_await CodeApplier::saveFiles(folder, merged);
    co_await CodeApplier::applyDependencies(folder, merged, control);
    AppliedChange applied;
    // Goes over parsed, not merged: saveFiles rewrites the untouched files too, and they are no
    // part of the change.
    for (const GeneratedFile &file : parsed.files) {
        // As saveFiles writes them: empty files are skipped.
        const std::optional<QString> name = CodeApplier::libFileName(file.filename);
        if (!name || trim(QStringView(file.code)).isEmpty())
            continue;
        // A last line without a line break counts too: "a\nb" gives 1 + 1 = 2, and "a\nb\n" gives
        // 2 + 0 = 2.
        const qsizetype lines = file.code.count(u'\n') + (file.code.endsWith(u'\n') ? 0 : 1);
        applied.writtenFiles.append({QStringLiteral("lib/") + *name, lines});
    }
    applied.merged = std::move(merged);
    co_return applied;
}
