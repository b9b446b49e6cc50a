#pragma once

#include "gemini_client.h"
#include "generated_code.h"
#include "insufficient_credits_failure.h"

#include "backend/usage_service.h"
#include "core/errors.h"

#include <QCoroTask>
#include <QString>

// What a change of an existing app asks of the model, by name: each operation reads only its own
// fields, so no caller can pass one in another's place.
struct ChangeRequest
{
    enum class Kind { Update, Solve, AddBackend };

    Kind kind = Kind::Update;
    QString description; // Update
    QString errorText;   // Solve
    QString projectUrl;  // AddBackend
    QString anonKey;     // AddBackend
};

// A change the model made to an existing app: the project's code afterwards, and the files of
// the answer as they were written (paths under the project folder, with their line counts).
struct AppliedChange
{
    GeneratedCode merged;
    QList<QPair<QString, qsizetype>> writtenFiles;

    // "Changed lib/main.dart (40 lines)" and so on, one line per file: what the terminal shows
    // instead of the code.
    QString summary() const;
};

// The screens' one entry to the AI code engine, bound to one project: generate a new app, update
// it, solve an error, add the backend service. Each operation sends one prompt and writes the
// result into the project; generating and updating cost one credit (InsufficientCreditsFailure
// when there is none). A backend whose "creditsCharged" setting is "server" takes that credit
// itself when it answers; the program then only checks the balance before asking. Failures of
// the steps pass through unchanged.
class AiCodeService
{
public:
    // Works on the run's backend client unless given another.
    explicit AiCodeService(BackendClient *client = nullptr);

    // Binds the service to the project's folder under the projects root. Raises "Project name
    // cannot be empty" or "Invalid project name: ..." for a name that is empty, "." or "..", or
    // holds a separator, and then leaves the service unbound.
    void setProject(const QString &name);
    const QString &projectFolder() const { return m_projectFolder; }
    // The operation whose stop ends the model request and the children the operations start.
    void setControl(OperationControlPointer control);

    // The parsed answer (new files replace the starter files of the same name).
    QCoro::Task<GeneratedCode> generateApp(QString description);
    // The merged project code, for the next three.
    QCoro::Task<GeneratedCode> updateApp(QString description);
    QCoro::Task<GeneratedCode> solveError(QString errorText);
    QCoro::Task<GeneratedCode> addBackend(QString projectUrl, QString anonKey);
    // Any of the three, with what the answer wrote. The caller records the project's history
    // before: the model's answer is logged into the project.
    QCoro::Task<AppliedChange> change(ChangeRequest request);

    // The prompt a change sends, given the project's current code as JSON text: the one choice
    // of prompt, which `quelvo prompt` prints as well.
    static QString promptFor(const ChangeRequest &request, const QString &currentCode);

private:
    // The operations run on copies of the service's parts, taken before their first suspension:
    // a screen closed mid-operation destroys the service while the task runs on.
    static QCoro::Task<AppliedChange> changeApp(ChangeRequest request, QString folder,
                                                BackendClient *client, UsageService usage,
                                                GeminiClient gemini,
                                                OperationControlPointer control);
    static QCoro::Task<GeneratedCode> mergedOf(QCoro::Task<AppliedChange> change);
    // The balance check before a paid request, and the deduction unless the backend charges.
    static QCoro::Task<> spendCredit(UsageService usage, BackendClient *client);
    static void requireProject(const QString &folder);

    QString m_projectFolder;
    BackendClient *m_client;
    UsageService m_usage;
    GeminiClient m_gemini;
    OperationControlPointer m_control;
};
