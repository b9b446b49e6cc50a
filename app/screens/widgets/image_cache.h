#pragma once

#include "backend/request_sender.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <optional>

// The bytes of images loaded from web addresses, kept by address for the life of the program:
// a screen built again, or a card shown again, draws from here without another download. Only
// answers that arrived whole are kept; a failed address is asked for again next time.
class ImageCache : public QObject
{
    Q_OBJECT
public:
    static ImageCache &instance();

    // The image's bytes when the address was loaded before.
    std::optional<QByteArray> bytes(const QUrl &url) const;
    // Starts one download of the address unless it is kept already or on its way; finished()
    // follows either way for a download that starts.
    void fetch(const QUrl &url);

Q_SIGNALS:
    // A download ended; bytes() has the image when it succeeded.
    void finished(const QUrl &url);

private:
    explicit ImageCache(QObject *parent);
    QCoro::Task<> download(QUrl url);

    RequestSender m_sender;
    QHash<QUrl, QByteArray> m_images;
    QSet<QUrl> m_pending;
};
