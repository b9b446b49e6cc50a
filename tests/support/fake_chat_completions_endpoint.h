#pragma once

// An OpenAI-compatible model server as tests need it: a RecordingServer answering
// POST {base}/chat/completions with canned chat completions in that API's shape.

#include "recording_server.h"

#include <QString>

class FakeChatCompletionsEndpoint
{
public:
    RecordingServer &server() { return m_server; }
    const RecordingServer &server() const { return m_server; }

    // The address a provider is configured with, as with a hosted service's ".../v1".
    QString baseUrl() const { return m_server.baseUrl() + QStringLiteral("/v1"); }
    static QByteArray path() { return "/v1/chat/completions"; }

    static CannedResponse answerResponse(const QString &text, qint64 promptTokens = 12,
                                         qint64 completionTokens = 34);
    // The API's error body, {"error":{"message","type","code"}}.
    static CannedResponse errorResponse(int status, const QString &message);

    // Queues a successful answer with the text.
    void answer(const QString &text) { m_server.enqueue(answerResponse(text)); }

    // The requests that reached the chat-completions path.
    std::vector<RecordedRequest> chatRequests() const;

private:
    RecordingServer m_server;
};
