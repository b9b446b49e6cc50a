#include "screens/widgets/image_cache.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

ImageCache &ImageCache::instance()
{
    // Owned by the application, so it ends with the program.
    static QPointer<ImageCache> cache;
    if (!cache)
        cache = new ImageCache(QCoreApplication::instance());
    return *cache;
}

ImageCache::ImageCache(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
}

std::optional<QByteArray> ImageCache::bytes(const QUrl &url) const
{
    const auto it = m_images.constFind(url);
    if (it == m_images.constEnd())
        return std::nullopt;
    return *it;
}

void ImageCache::fetch(const QUrl &url)
{
    if (m_images.contains(url) || m_pending.contains(url))
        return;
    m_pending.insert(url);
    download(url);
}

QCoro::Task<> ImageCache::download(QUrl url)
{
    QPointer<ImageCache> self(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    co_await reply;
    reply->deleteLater();
    if (!self)
        co_return;
    m_pending.remove(url);
    if (reply->error() == QNetworkReply::NoError) {
        QByteArray data = reply->readAll();
        if (!data.isEmpty())
            m_images.insert(url, std::move(data));
    }
    Q_EMIT finished(url);
}
