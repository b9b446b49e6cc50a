#pragma once

// The generative API as tests need it: a RecordingServer reached at a model path whose URL
// carries a key, as the operator's stored URL does, with canned answers in the API's shape.

#include "recording_server.h"

#include <QString>
#include <QStringList>

class LocalBackend;

class FakeGenerativeEndpoint
{
public:
    RecordingServer &server() { return m_server; }
    const RecordingServer &server() const { return m_server; }

    // The key in the URL; it must never show up in a message or on the console.
    static QString key() { return QStringLiteral("fake-secret-key-7f3a9c"); }
    static QString path() { return QStringLiteral("/v1beta/models/fake-model:generateContent"); }
    QString url() const { return m_server.baseUrl() + path() + QStringLiteral("?key=") + key(); }

    // The API's answer body for one text, with token counts.
    static Json answerBody(const QString &text, qint64 promptTokens = 11,
                           qint64 candidatesTokens = 22, qint64 totalTokens = 33);
    static CannedResponse answerResponse(const QString &text);

    // Queues a successful answer with the text.
    void answer(const QString &text) { m_server.enqueue(answerResponse(text)); }

    // The requests that reached the model path, and the prompt text of each.
    std::vector<RecordedRequest> generateRequests() const;
    QStringList prompts() const;

    // Points the local backend's "apiUrl" row at this endpoint (with the service key) and removes
    // its "creditsCharged" row: a backend whose model is reached directly charges nothing.
    void installIn(const LocalBackend &backend) const;

private:
    RecordingServer m_server;
};
