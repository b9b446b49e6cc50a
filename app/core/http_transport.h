#pragma once

// How an HTTP request leaves the program, without naming the network library that sends it: the
// app library gets its transport from a module loaded on the first request (Qt Network and what
// it pulls in cost the start-up several milliseconds), the other programs link it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

struct HttpRequest
{
    // Whether a redirect is followed (only where it does not go from https to http) or is the
    // answer itself.
    enum class Redirects { FollowNoLessSafe, Answer };

    QUrl url;
    QByteArray method = "GET";
    std::optional<QByteArray> body{};
    // Sent as given, in order; a later header of the same name replaces an earlier one.
    QList<std::pair<QByteArray, QByteArray>> headers{};
    // A transfer that moves no byte for this long fails; zero waits for ever.
    std::chrono::milliseconds transferTimeout{0};
    Redirects redirects = Redirects::FollowNoLessSafe;
};

// An HTTP answer as it came, whatever its status.
struct HttpAnswer
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;

    bool succeeded() const { return status >= 200 && status <= 299; }
};

// No HTTP answer arrived: no connection, one that broke, or one that did not speak HTTP. The text
// never holds the request's query or user information, which may carry a key.
struct HttpTransportFailure
{
    QString text;
};

using HttpResult = std::variant<HttpAnswer, HttpTransportFailure>;

class HttpTransport
{
public:
    using Completion = std::function<void(HttpResult result)>;

    virtual ~HttpTransport() = default;
    // Sends `request`; `done` runs once it has ended, always from the event loop (never inside
    // start or abort), and never once the transport is gone. Raises only when the transport
    // cannot send at all (its module is missing); nothing is in flight then.
    virtual void start(HttpRequest request, Completion done) = 0;
    // Ends every request in flight; each completes as a transport failure.
    virtual void abort() = 0;
};

// The program's transport: linked in, or loaded on the first request, as the program was linked.
std::unique_ptr<HttpTransport> makeHttpTransport();
