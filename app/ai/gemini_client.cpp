#include "gemini_client.h"

#include "free_calls_used_up_failure.h"
#include "insufficient_credits_failure.h"

#include "backend/backend_client.h"
#include "backend/important_settings.h"
#include "backend/request_sender.h"
#include "core/console.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/text.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

namespace {

// The body decoded by the charset the response declares; ISO-8859-1 when it declares none or
// one that is unknown.
QString decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    for (QByteArray parameter : contentType.split(';').mid(1)) {
        parameter = parameter.trimmed();
        if (!parameter.toLower().startsWith("charset="))
            continue;
        QByteArray charset = parameter.mid(8).trimmed();
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
            charset = charset.mid(1, charset.size() - 2);
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
        break;
    }
    return QString::fromLatin1(body);
}

const Json *member(const Json &object, const char *name)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

const Json *firstElement(const Json *array)
{
    if (!array || !array->is_array() || array->empty())
        return nullptr;
    return &array->front();
}

Failure unexpectedResponse(const char *path)
{
    return Failure(QStringLiteral("Unexpected response from the API: ") + QLatin1String(path) +
                   QStringLiteral(" is missing or not of the expected type"));
}

qint64 tokenCount(const Json &response, const char *name, const char *path)
{
    const Json *usage = member(response, "usageMetadata");
    const Json *count = usage ? member(*usage, name) : nullptr;
    if (!count || !count->is_number_integer())
        throw unexpectedResponse(path);
    return count->get<qint64>();
}

// Counts the model request as its operation's running work while it is in flight, so that
// Ctrl-C in the command line stops it rather than ending the program.
class ListedRequest
{
public:
    explicit ListedRequest(OperationControl &control) : m_control(control)
    {
        m_control.addRequest();
    }
    ~ListedRequest() { m_control.removeRequest(); }
    ListedRequest(const ListedRequest &) = delete;
    ListedRequest &operator=(const ListedRequest &) = delete;

private:
    OperationControl &m_control;
};

QCoro::Task<HttpAnswer> send(HttpRequest request)
{
    RequestSender sender;
    HttpAnswer answer = co_await sender.send(std::move(request));
    co_return answer;
}

// The model request, ended by its operation's stop: an answer that arrives after a stop is
// dropped as well, so that nothing of it is written.
QCoro::Task<HttpAnswer> sendUnlessStopped(HttpRequest request, OperationControlPointer control)
{
    if (!control) {
        HttpAnswer answer = co_await send(std::move(request));
        co_return answer;
    }
    if (control->stopping())
        throw StoppedByUser();
    RequestSender sender;
    const ListedRequest listed(*control);
    // Dropped with the listener when the request ends.
    QObject listener;
    QObject::connect(control.get(), &OperationControl::stopRequested, &listener,
                     [&sender] { sender.abort(); });
    HttpAnswer answer;
    try {
        answer = co_await sender.send(std::move(request));
    } catch (const NetworkError &) {
        if (!control->stopping())
            throw;
    }
    if (control->stopping())
        throw StoppedByUser();
    co_return answer;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const int defaultPort = a.scheme() == u"https" ? 443 : 80;
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort) == b.port(defaultPort);
}

// The message of an error body {"error":{"code":..,"message":".."}}, the shape of Google's
// APIs, OpenAI-compatible servers and our generate function alike.
std::optional<QString> errorMessage(const QByteArray &bytes)
{
    const std::optional<Json> body = parseJson(bytes);
    const Json *error = body ? member(*body, "error") : nullptr;
    const Json *message = error ? member(*error, "message") : nullptr;
    if (!message || !message->is_string())
        return std::nullopt;
    return toQString(message->get_ref<const std::string &>());
}

// The generate function's refusal for want of credit: 402 with
// {"error":{"message":"INSUFFICIENT_CREDITS"}}. A model server's own 402 (the operator's account
// ran dry) is another message and stays an ordinary failure.
bool refusedForCredits(const HttpAnswer &reply)
{
    return reply.status == 402 &&
           errorMessage(reply.body) == QStringLiteral("INSUFFICIENT_CREDITS");
}

// The generate function's refusal of a free call: 429 with
// {"error":{"status":"FREE_CALLS_USED_UP","message":…}}; its message, for the user.
std::optional<QString> freeCallsRefusal(const HttpAnswer &reply)
{
    if (reply.status != 429)
        return std::nullopt;
    const std::optional<Json> body = parseJson(reply.body);
    const Json *error = body ? member(*body, "error") : nullptr;
    const Json *status = error ? member(*error, "status") : nullptr;
    if (!status || *status != "FREE_CALLS_USED_UP")
        return std::nullopt;
    const Json *message = member(*error, "message");
    if (message && message->is_string() && !message->get_ref<const std::string &>().empty())
        return toQString(message->get_ref<const std::string &>());
    return QStringLiteral("The free repairs that come with your paid changes are used up; an "
                          "update costs one credit");
}

} // namespace

GeminiClient::GeminiClient(BackendClient *client) : m_client(client) {}

BackendClient *GeminiClient::client() const
{
    return m_client ? m_client : BackendClient::instance();
}

QByteArray GeminiClient::operationName(Operation operation)
{
    switch (operation) {
    case Operation::Generate:
        return "generate";
    case Operation::Update:
        return "update";
    case Operation::Solve:
        return "solve";
    case Operation::AddBackend:
        break;
    }
    return "add-backend";
}

QByteArray GeminiClient::requestBody(const QString &prompt)
{
    Json body = Json::object();
    body["contents"] =
        Json::array({Json{{"parts", Json::array({Json{{"text", toJson(prompt)}}})}}});
    body["generationConfig"] = Json{{"temperature", 1.0}};
    return compactJson(body);
}

QString GeminiClient::cleanAnswer(const QString &text)
{
    // Only an answer that came back escaped as a whole (no real line break in it) is unescaped:
    // elsewhere a backslash-n belongs to the code, as in Text('a\nb').
    QString unescaped = text;
    if (!unescaped.contains(u'\n'))
        unescaped.replace(QLatin1String("\\n"), QLatin1String("\n"));
    QString collapsed;
    collapsed.reserve(unescaped.size());
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        if (unescaped[i] == u'\n' && i > 0 && unescaped[i - 1] == u'\n')
            continue;
        collapsed += unescaped[i];
    }
    return trim(collapsed);
}

QCoro::Task<QString> GeminiClient::generate(QString prompt, QString projectFolder)
{
    try {
        co_return co_await exchange(std::move(prompt), std::move(projectFolder));
    } catch (const StoppedByUser &) {
        throw;
    } catch (const InsufficientCreditsFailure &) {
        throw;
    } catch (const FreeCallsUsedUpFailure &) {
        throw;
    } catch (const std::exception &error) {
        const QString text = errorString(error);
        consoleLine(QStringLiteral("API Error: ") + text);
        // No network or a disk that refuses stays the machine's failure under these words.
        throw Failure(QStringLiteral("Failed to generate code: ") + text, failureKind(error));
    }
}

QCoro::Task<QString> GeminiClient::exchange(QString prompt, QString projectFolder)
{
    BackendClient *backend = client();
    const OperationControlPointer control = m_control;
    const Operation operation = m_operation;
    if (!backend)
        throw Failure(QStringLiteral("Backend client is not initialized"));
    // Taken now: the session may be refreshed or ended while the settings are read.
    QByteArray accessToken;
    if (const std::optional<Session> &session = backend->currentSession())
        accessToken = session->accessToken.toUtf8();
    ImportantSettings settings(backend);
    const QString apiUrl = co_await settings.generationAddress();
    // Known once a request has reached the backend (a local one may still be starting before).
    const QByteArray anonKey = backend->config().anonKey.toUtf8();
    const QUrl backendUrl(backend->config().baseUrl);

    // The URL is never part of a message: it carries the key.
    const QUrl url(apiUrl, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        throw Failure(QStringLiteral("The configured API URL is not a valid absolute URL"));
    if (url.scheme() != u"https" && url.scheme() != u"http")
        throw Failure(QStringLiteral("The configured API URL has an unsupported scheme"));

    HttpRequest request{url, "POST", requestBody(prompt)};
    request.headers.emplaceBack("Content-Type", "application/json; charset=utf-8");
    // The backend's generate function serves signed-in users and charges them. The token goes
    // to the backend's own address only: a model reached directly (Google's API takes a bearer
    // token for OAuth and refuses a foreign one) must neither see nor choke on it.
    if (!accessToken.isEmpty() && sameOrigin(url, backendUrl)) {
        request.headers.emplaceBack("apikey", anonKey);
        request.headers.emplaceBack("Authorization", "Bearer " + accessToken);
    }
    request.headers.emplaceBack("x-quelvo-operation", operationName(operation));
    // A redirected POST is an answer like any other (and so a failure), as with most clients.
    request.redirects = HttpRequest::Redirects::Answer;
    const HttpAnswer reply = co_await sendUnlessStopped(std::move(request), control);
    if (refusedForCredits(reply))
        throw InsufficientCreditsFailure();
    if (const std::optional<QString> refusal = freeCallsRefusal(reply))
        throw FreeCallsUsedUpFailure(*refusal);
    const QString body = decodeBody(reply.body, reply.contentType);
    // The model's own words where it gave them, not the JSON around them. Not the app's code:
    // asking the model to mend its own failure cannot help.
    if (reply.status != 200)
        throw Failure(QStringLiteral("API request failed: ") +
                          errorMessage(reply.body).value_or(body),
                      FailureKind::Environment);

    const std::optional<Json> response = parseJson(body.toUtf8());
    if (!response)
        throw Failure(QStringLiteral("The API response is not JSON"));
    const Json *candidate = firstElement(member(*response, "candidates"));
    const Json *content = candidate ? member(*candidate, "content") : nullptr;
    const Json *part = content ? firstElement(member(*content, "parts")) : nullptr;
    const Json *answer = part ? member(*part, "text") : nullptr;
    if (!answer || !answer->is_string())
        throw unexpectedResponse("candidates[0].content.parts[0].text");
    const qint64 promptTokens =
        tokenCount(*response, "promptTokenCount", "usageMetadata.promptTokenCount");
    const qint64 outputTokens =
        tokenCount(*response, "candidatesTokenCount", "usageMetadata.candidatesTokenCount");
    const qint64 totalTokens =
        tokenCount(*response, "totalTokenCount", "usageMetadata.totalTokenCount");

    const QString cleaned = cleanAnswer(toQString(answer->get_ref<const std::string &>()));
    consoleLine(QStringLiteral("Response from Gemini: ") + cleaned);
    consoleLine(QStringLiteral("Input Token: ") + QString::number(promptTokens));
    consoleLine(QStringLiteral("Output Token: ") + QString::number(outputTokens));
    consoleLine(QStringLiteral("Total Token: ") + QString::number(totalTokens));

    // The project folder is not created here: a project deleted meanwhile is a failure.
    const QString path = QDir(projectFolder).filePath(QStringLiteral("api_response.txt"));
    if (!QFileInfo(projectFolder).isDir())
        throw FileSystemError(QStringLiteral("Cannot open file"), path,
                              QStringLiteral("No such file or directory"));
    writeUtf8FileAtomically(path, cleaned);
    co_return cleaned;
}
