/*
 * Turns the program's exceptions into text and into a failure kind. what() and errorString() rest
 * on the virtual toString(), and failureKind() on the virtual kind(), so an error type decides
 * both by its overrides. NetworkError redacts its message on construction, so whoever reads it
 * later gets the shortened form.
 */
#include "errors.h"

#include <QRegularExpression>

const char *Error::what() const noexcept
{
    // The bytes are kept in the object because what() returns a bare pointer, which holds until
    // the next what() call on this object or its destruction.
    m_what = toString().toUtf8();
    return m_what.constData();
}

QString BackendError::toString() const
{
    // One arg() call with several values fills all markers in a single pass, so a "%2" inside the
    // message is left alone.
    return QStringLiteral("PostgrestException(message: %1, code: %2, details: %3, hint: %4)")
        .arg(message, code, details.value_or(QStringLiteral("null")),
             hint.value_or(QStringLiteral("null")));
}

QString AuthFailure::toString() const
{
    return QStringLiteral("AuthException(message: %1, statusCode: %2, code: %3)")
        .arg(message, statusCode ? QString::number(*statusCode) : QStringLiteral("null"),
             code.value_or(QStringLiteral("null")));
}

QString FileSystemError::toString() const
{
    QString text = QStringLiteral("FileSystemException: ") + operation;
    if (!path.isEmpty())
        text += QStringLiteral(", path = '") + path + u'\'';
    if (!osMessage.isEmpty())
        text += QStringLiteral(" (OS Error: ") + osMessage + u')';
    return text;
}

NetworkError::NetworkError(QString message) : m_message(redactUrlQueries(message)) {}

QString errorString(const std::exception &error)
{
    if (auto own = dynamic_cast<const Error *>(&error))
        return own->toString();
    return QString::fromUtf8(error.what());
}

FailureKind failureKind(const std::exception &error)
{
    if (auto own = dynamic_cast<const Error *>(&error))
        return own->kind();
    return FailureKind::Code;
}

QString redactUrlQueries(const QString &text)
{
    // Group 1 keeps the address up to the first '?', and the query ends at a blank, a quote or
    // '#': after the host, "/p?key=1#top" becomes "/p?…#top".
    static const QRegularExpression query(QStringLiteral(R"((https?://[^\s?#"']*)\?[^\s#"']*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    result.replace(query, QStringLiteral("\\1?…"));
    return result;
}
