/*
 * Downloads images once per address and keeps their bytes in memory. fetch() skips addresses that
 * are stored or pending, download() awaits the answer, and finished() tells listeners to look in
 * bytes().
 */
#include "screens/widgets/image_cache.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QPointer>

#include <chrono>

ImageCache &ImageCache::instance()
{
    // Owned by the application, so it ends with the program.
    static QPointer<ImageCache> cache;
    if (!cache)
        cache = new ImageCache(QCoreApplication::instance());
    return *cache;
}

ImageCache::ImageCache(QObject *parent) : QObject(parent) {}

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

// The address is taken by value because the caller's reference may be gone once the coroutine
// resumes.
QCoro::Task<> ImageCache::download(QUrl url)
{
    QPointer<ImageCache> self(this);
    HttpRequest request{url};
    request.transferTimeout = std::chrono::seconds(30);
    std::optional<HttpAnswer> answer;
    try {
        answer = co_await m_sender.send(std::move(request));
    } catch (const Error &) {
        // No image; the address is asked for again next time.
    }
    if (!self)
        co_return;
    // Cleared before the signal, so a listener that calls fetch() after a failure starts a new
    // download.
    m_pending.remove(url);
    if (answer && answer->succeeded() && !answer->body.isEmpty())
        m_images.insert(url, std::move(answer->body));
    Q_EMIT finished(url);
}
