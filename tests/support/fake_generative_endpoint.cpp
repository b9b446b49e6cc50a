/*
 * Builds canned answers in the generative API's shape, extracts prompts from the requests the
 * recording server received, and redirects a running local backend to this endpoint. Requests and
 * prompts are worked out anew at each call from the server's record, so a list taken earlier does
 * not grow.
 */
#include "fake_generative_endpoint.h"

#include "local_backend.h"

#include <gtest/gtest.h>

// The total is passed through rather than summed, so a test can report one that differs from its
// parts; the defaults 11, 22 and 33 do add up.
Json FakeGenerativeEndpoint::answerBody(const QString &text, qint64 promptTokens,
                                        qint64 candidatesTokens, qint64 totalTokens)
{
    return Json{
        {"candidates",
         Json::array({Json{{"content", Json{{"parts", Json::array({Json{{"text", toJson(text)}}})},
                                            {"role", "model"}}},
                           {"finishReason", "STOP"}}})},
        {"usageMetadata", Json{{"promptTokenCount", promptTokens},
                               {"candidatesTokenCount", candidatesTokens},
                               {"totalTokenCount", totalTokens}}},
        {"modelVersion", "fake-model"}};
}

CannedResponse FakeGenerativeEndpoint::answerResponse(const QString &text)
{
    return CannedResponse::text(200, compactJson(answerBody(text)),
                                "application/json; charset=UTF-8");
}

std::vector<RecordedRequest> FakeGenerativeEndpoint::generateRequests() const
{
    std::vector<RecordedRequest> result;
    for (const RecordedRequest &request : m_server.requests()) {
        if (request.path == path().toUtf8())
            result.push_back(request);
    }
    return result;
}

QStringList FakeGenerativeEndpoint::prompts() const
{
    QStringList result;
    for (const RecordedRequest &request : generateRequests()) {
        const Json body = request.jsonBody();
        try {
            result.append(toQString(
                body.at("contents").at(0).at("parts").at(0).at("text").get<std::string>()));
        } catch (const std::exception &) {
            // A body without that text still takes its place as a null string, so the indexes here
            // match those of generateRequests().
            result.append(QString());
        }
    }
    return result;
}

void FakeGenerativeEndpoint::installIn(const LocalBackend &backend) const
{
    // Needs a backend that is already running, since the rows are changed through its REST
    // interface. A refused change fails the test without ending it, and the second change is still
    // tried.
    const TestHttpReply reply =
        backend.send("PATCH", QStringLiteral("/rest/v1/Important?name=eq.apiUrl"),
                     Json{{"value", toJson(url())}}, backend.serviceKey());
    EXPECT_GE(reply.status, 200) << reply.body.toStdString();
    EXPECT_LT(reply.status, 300) << reply.body.toStdString();
    // The model is reached without the backend's function, so nothing charges but the program.
    const TestHttpReply charging =
        backend.send("DELETE", QStringLiteral("/rest/v1/Important?name=eq.creditsCharged"), Json(),
                     backend.serviceKey());
    EXPECT_GE(charging.status, 200) << charging.body.toStdString();
    EXPECT_LT(charging.status, 300) << charging.body.toStdString();
}
