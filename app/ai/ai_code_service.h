#pragma once

#include "gemini_client.h"
#include "generated_code.h"

#include "backend/usage_service.h"

#include <QCoroTask>
#include <QString>

// The screens' one entry to the AI code engine, bound to one project: generate a new app, update
// it, solve an error, add the backend service. Each operation sends one prompt and writes the
// result into the project; generating and updating cost one credit. Failures of the steps pass
// through unchanged.
class AiCodeService
{
public:
    // Works on the run's backend client unless given another.
    explicit AiCodeService(BackendClient *client = nullptr);

    // Binds the service to the project's folder under the projects root.
    void setProject(const QString &name);
    const QString &projectFolder() const { return m_projectFolder; }

    // The parsed answer (new files replace the starter files of the same name).
    QCoro::Task<GeneratedCode> generateApp(QString description);
    // The merged project code, for the next three.
    QCoro::Task<GeneratedCode> updateApp(QString description);
    QCoro::Task<GeneratedCode> solveError(QString errorText);
    QCoro::Task<GeneratedCode> addBackend(QString projectUrl, QString anonKey);

private:
    enum class Operation { Update, Solve, AddBackend };
    QCoro::Task<GeneratedCode> changeApp(Operation operation, QString first, QString second);
    QCoro::Task<> spendCredit();
    void requireProject() const;

    QString m_projectFolder;
    UsageService m_usage;
    GeminiClient m_gemini;
};
