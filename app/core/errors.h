#pragma once

#include "command_result.h"

#include <QString>

#include <exception>
#include <optional>

// Who can mend a failure. Only a failure of the app's code is worth the model's attempt; the
// user's input and the user's machine are shown to the user with what to do.
enum class FailureKind {
    Input,       // what the user typed or picked (a name, an id, a password, a file)
    Environment, // a missing tool, SDK or device, a disk or network that refuses
    Code,        // the app's code, or anything not known to be one of the others
};

// Every failure of the program is one of these. They are thrown as exceptions (also through
// co_await) and shown to the user by their string form.
class Error : public std::exception
{
public:
    virtual ~Error() = default;
    virtual QString toString() const = 0;
    // Decided where the failure is raised, never read back from its text.
    virtual FailureKind kind() const { return FailureKind::Code; }
    const char *what() const noexcept override;

private:
    mutable QByteArray m_what;
};

// The program's own failure: one message, shown as "Exception: " + message.
class Failure : public Error
{
public:
    explicit Failure(QString message, FailureKind kind = FailureKind::Code)
        : m_message(std::move(message)), m_kind(kind)
    {
    }
    static Failure input(QString message)
    {
        return Failure(std::move(message), FailureKind::Input);
    }
    static Failure environment(QString message)
    {
        return Failure(std::move(message), FailureKind::Environment);
    }
    const QString &message() const { return m_message; }
    QString toString() const override { return QStringLiteral("Exception: ") + m_message; }
    FailureKind kind() const override { return m_kind; }

private:
    QString m_message;
    FailureKind m_kind;
};

// A script line that cannot be split into words (an unterminated quote).
class FormatError : public Error
{
public:
    explicit FormatError(QString message) : m_message(std::move(message)) {}
    const QString &message() const { return m_message; }
    QString toString() const override { return QStringLiteral("FormatException: ") + m_message; }

private:
    QString m_message;
};

// A REST request the backend refused, in the PostgREST error shape.
class BackendError : public Error
{
public:
    BackendError(QString message, QString code, std::optional<QString> details = std::nullopt,
                 std::optional<QString> hint = std::nullopt)
        : message(std::move(message)), code(std::move(code)), details(std::move(details)),
          hint(std::move(hint))
    {
    }
    QString toString() const override;

    QString message;
    QString code;
    std::optional<QString> details;
    std::optional<QString> hint;
};

// An authentication request the backend refused.
class AuthFailure : public Error
{
public:
    AuthFailure(QString message, std::optional<int> statusCode = std::nullopt,
                std::optional<QString> code = std::nullopt)
        : message(std::move(message)), statusCode(statusCode), code(std::move(code))
    {
    }
    QString toString() const override;

    QString message;
    std::optional<int> statusCode;
    std::optional<QString> code;
};

// A child process that could not start or ended with a non-zero exit code. One that could not
// start (no result) is a missing tool: the environment's.
class CommandFailure : public Error
{
public:
    CommandFailure(QString message, std::optional<CommandResult> result, QString program = {})
        : message(std::move(message)), result(std::move(result)), program(std::move(program))
    {
    }
    QString toString() const override { return QStringLiteral("ShellException(") + message + u')'; }
    FailureKind kind() const override
    {
        return result ? FailureKind::Code : FailureKind::Environment;
    }

    QString message;
    std::optional<CommandResult> result;
    // The program as it was asked for ("flutter") when it is what is missing.
    QString program;
};

// A failure of the file system: what was done, on which path, and the OS's words for it.
class FileSystemError : public Error
{
public:
    FileSystemError(QString operation, QString path, QString osMessage = {})
        : operation(std::move(operation)), path(std::move(path)), osMessage(std::move(osMessage))
    {
    }
    QString toString() const override;
    FailureKind kind() const override { return FailureKind::Environment; }

    QString operation;
    QString path;
    QString osMessage;
};

// A transport failure (no network, refused connection, broken reply). The text never holds a
// URL query: keys travel there.
class NetworkError : public Error
{
public:
    explicit NetworkError(QString message);
    const QString &message() const { return m_message; }
    QString toString() const override { return m_message; }
    FailureKind kind() const override { return FailureKind::Environment; }

private:
    QString m_message;
};

// The string form of whatever was thrown: an Error's own, a standard exception's what().
QString errorString(const std::exception &error);
// An Error's own kind; anything else thrown is the code's.
FailureKind failureKind(const std::exception &error);

// Replaces the query of every http(s) URL in a text by "?…" so keys in it never get printed.
QString redactUrlQueries(const QString &text);
