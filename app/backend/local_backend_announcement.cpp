/*
 * Lets one process tell another where its local backend listens, through a small JSON file, and
 * lets the reader check that claim before relying on it. publish() writes the file, read() turns
 * it back into a configuration, and withdraw() removes it by way of read(). findAnswering() sends
 * the announced address a random challenge and accepts the backend only if the reply equals what
 * proofOf() computes from the key in the file. The file is the only state shared between the two
 * sides.
 */
#include "local_backend_announcement.h"

#include "backend/request_sender.h"
#include "core/console.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/user_folders.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

// 32 random bytes in hex.
QByteArray freshNonce()
{
    // Left uninitialized because generate() overwrites all of it. The size must stay a multiple of
    // four, since the buffer is filled as quint32 words: 32 bytes are 8 words, and toHex() makes
    // 64 characters of them.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes.data()),
                                         reinterpret_cast<quint32 *>(bytes.data() + bytes.size()));
    return bytes.toHex();
}

// In a time that does not depend on where the first difference is.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // Leaving early reveals only a wrong length, and the length of a hex SHA-256 proof is always
    // 64.
    if (a.size() != b.size())
        return false;
    // Collects the differing bits of all positions: 'a' against 'b' leaves 3 set, and no later
    // equal byte can clear it.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

LocalBackendAnnouncement::LocalBackendAnnouncement(QString path) : m_path(std::move(path)) {}

QString LocalBackendAnnouncement::defaultPath()
{
    return UserFolders::data() + QStringLiteral("/quelvo/local-backend.json");
}

void LocalBackendAnnouncement::publish(const BackendConfig &config) const
{
    Json announcement = Json::object();
    announcement["url"] = config.baseUrl.toStdString();
    announcement["anon_key"] = config.anonKey.toStdString();
    announcement["proof_key"] = config.proofKey.toStdString();
    // The key opens the user's local accounts to anyone who reads it.
    writeFileAtomically(m_path, compactJson(announcement), /*ownerOnly=*/true);
}

void LocalBackendAnnouncement::withdraw(const BackendConfig &config) const
{
    // A file that is missing, unreadable or incomplete reads as nullopt and is left alone.
    const auto announced = read();
    if (announced && announced->baseUrl == config.baseUrl && announced->anonKey == config.anonKey)
        QFile::remove(m_path);
}

std::optional<BackendConfig> LocalBackendAnnouncement::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto json = parseJson(file.readAll());
    if (!json)
        return std::nullopt;
    const auto url = stringMember(*json, "url");
    const auto key = stringMember(*json, "anon_key");
    // Address and key are required, but a missing proof key is let through as an empty string;
    // findAnswering() is what refuses it. The logo address is not part of the file and stays
    // empty.
    if (!url || !key || url->isEmpty() || key->isEmpty())
        return std::nullopt;
    return BackendConfig{*url, *key, {}, stringMember(*json, "proof_key").value_or(QString())};
}

QByteArray LocalBackendAnnouncement::proofOf(const QString &proofKey, const QByteArray &nonce)
{
    // The nonce is the message and the proof key the HMAC key. The nonce goes in as its hex text,
    // not decoded, so both sides must hash the same 64 characters.
    return QMessageAuthenticationCode::hash(nonce, proofKey.toUtf8(), QCryptographicHash::Sha256)
        .toHex();
}

QCoro::Task<std::optional<BackendConfig>>
LocalBackendAnnouncement::findAnswering(int timeoutMs) const
{
    const std::optional<BackendConfig> announced = read();
    if (!announced)
        co_return std::nullopt;
    if (announced->proofKey.isEmpty()) {
        consoleLine(QStringLiteral("The announced local backend has no proof key"));
        co_return std::nullopt;
    }
    // New for each call, so a proof seen in an earlier exchange does not match this one.
    const QByteArray challenge = freshNonce();
    QUrl url(announced->baseUrl + QStringLiteral("/quelvo/v1/proof"));
    url.setQuery(QStringLiteral("nonce=") + QString::fromLatin1(challenge));
    // Nothing but the challenge: no key, no token, and no redirect followed.
    HttpRequest request{url};
    request.redirects = HttpRequest::Redirects::Answer;
    request.transferTimeout = std::chrono::milliseconds(timeoutMs);
    RequestSender sender;
    try {
        const HttpAnswer answer = co_await sender.send(std::move(request));
        const auto body = parseJson(answer.body);
        const auto proof = body ? stringMember(*body, "proof") : std::nullopt;
        const QByteArray expected = proofOf(announced->proofKey, challenge);
        if (answer.status == 200 && proof && sameBytes(proof->toLatin1(), expected))
            co_return announced;
        consoleLine(
            QStringLiteral("The announced local backend could not prove it is Quelvo's (HTTP %1)")
                .arg(answer.status));
    } catch (const NetworkError &error) {
        // Only a missing answer is handled here; other exceptions reach the caller.
        consoleLine(QStringLiteral("The announced local backend does not answer: ") +
                    errorString(error));
    }
    co_return std::nullopt;
}
