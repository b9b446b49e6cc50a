#include "local_backend_announcement.h"

#include "backend/request_sender.h"
#include "core/console.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/user_folders.h"

#include <QFile>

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
    // The key opens the user's local accounts to anyone who reads it.
    writeFileAtomically(m_path, compactJson(announcement), /*ownerOnly=*/true);
}

void LocalBackendAnnouncement::withdraw(const BackendConfig &config) const
{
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
    if (!url || !key || url->isEmpty() || key->isEmpty())
        return std::nullopt;
    return BackendConfig{*url, *key};
}

QCoro::Task<std::optional<BackendConfig>>
LocalBackendAnnouncement::findAnswering(int timeoutMs) const
{
    const std::optional<BackendConfig> announced = read();
    if (!announced)
        co_return std::nullopt;
    // Any table the anonymous key may read: the answer proves both the address and the key.
    HttpRequest request = announced->request(
        QUrl(announced->baseUrl + QStringLiteral("/rest/v1/Important?select=name")),
        announced->anonKey);
    request.transferTimeout = std::chrono::milliseconds(timeoutMs);
    RequestSender sender;
    try {
        const HttpAnswer answer = co_await sender.send(std::move(request));
        if (answer.status == 200)
            co_return announced;
        consoleLine(QStringLiteral("The announced local backend refused the request (HTTP %1)")
                        .arg(answer.status));
    } catch (const NetworkError &error) {
        consoleLine(QStringLiteral("The announced local backend does not answer: ") +
                    errorString(error));
    }
    co_return std::nullopt;
}
