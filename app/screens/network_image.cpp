/*
 * Downloads a picture, decodes it and paints it fitted to the widget. setUrl() moves the state to
 * Empty or Loading, load() finishes it as Loaded or Failed, and paintEvent() chooses what to draw
 * from the state alone. A download is not cancelled when the address changes; its result is
 * dropped on arrival instead.
 */
#include "screens/network_image.h"

#include "screens/busy_indicator.h"
#include "shell/theme.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>

namespace {

// One manager serves all images. It is created at first use and owned by the application object,
// which therefore has to exist by then.
QNetworkAccessManager &imageNetwork()
{
    static auto *manager = new QNetworkAccessManager(qApp);
    return *manager;
}

} // namespace

NetworkImage::NetworkImage(Fit fit, QWidget *parent)
    : QWidget(parent), m_fit(fit), m_indicator(new BusyIndicator(Theme::accent, 24, this))
{
    m_indicator->hide();
}

void NetworkImage::setUrl(const QUrl &url)
{
    // Setting the same address again does nothing, except after a failure, where it starts a new
    // attempt.
    if (url == m_url && m_state != State::Failed)
        return;
    m_url = url;
    // Drops the old picture at once, so it is not kept in memory for an address it doesn't belong
    // to.
    m_pixmap = {};
    if (url.isEmpty() || !url.isValid()) {
        setState(State::Empty);
        return;
    }
    setState(State::Loading);
    load(url);
}

void NetworkImage::setFallback(const QIcon &icon)
{
    m_fallback = icon;
    update();
}

// The address is taken by value because the coroutine outlives the call, and a reference might
// not.
QCoro::Task<> NetworkImage::load(QUrl url)
{
    QPointer<NetworkImage> self(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    // Follows redirects, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = imageNetwork().get(request);
    co_await reply;
    // Comes before the check below so that the reply is freed for dropped results too. Deletion
    // waits for the event loop, so the reply can still be read further down.
    reply->deleteLater();
    // If address A was replaced by B during the download, A's late reply stops here and cannot
    // overwrite B's picture.
    if (!self || self->m_url != url)
        co_return;
    QImage image;
    if (reply->error() == QNetworkReply::NoError) {
        QBuffer buffer;
        buffer.setData(reply->readAll());
        QImageReader reader(&buffer);
        // Vector images are drawn at the size they are shown at, not their nominal one.
        if (reader.format() == "svg" || reader.format() == "svgz") {
            const QSize nominal = reader.size().isValid() ? reader.size() : QSize(256, 256);
            // Twice the shown size in device pixels, from at least 64 by 64. A 24 by 24 widget at
            // ratio 1 gives 128 by 128, and a 100 by 50 drawing is then rendered at 256 by 128.
            const QSize wanted = size().expandedTo(QSize(64, 64)) * (devicePixelRatioF() * 2);
            reader.setScaledSize(nominal.scaled(wanted, Qt::KeepAspectRatioByExpanding));
        }
        image = reader.read();
    }
    // A network error and data that can't be decoded both leave the image null and end as Failed.
    if (!image.isNull()) {
        m_pixmap = QPixmap::fromImage(image);
        setState(State::Loaded);
    } else {
        setState(State::Failed);
    }
}

void NetworkImage::setState(State state)
{
    m_state = state;
    m_indicator->setVisible(state == State::Loading);
    m_indicator->move((width() - m_indicator->width()) / 2, (height() - m_indicator->height()) / 2);
    update();
    // Emitted last, when state, indicator and, for Loaded, the pixmap are already in place for
    // receivers to read.
    Q_EMIT stateChanged(state);
}

void NetworkImage::resizeEvent(QResizeEvent *event)
{
    m_indicator->move((width() - m_indicator->width()) / 2, (height() - m_indicator->height()) / 2);
    QWidget::resizeEvent(event);
}

void NetworkImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A fallback icon stands in for both the empty and the failed state, ahead of the drawings
    // below.
    if (!m_fallback.isNull() && (m_state == State::Empty || m_state == State::Failed)) {
        m_fallback.paint(&painter, rect());
        return;
    }
    switch (m_state) {
    case State::Empty:
        if (m_fit == Fit::Cover)
            painter.fillRect(rect(), QColor(0x55, 0x55, 0x55));
        break;
    case State::Loading:
        break;
    case State::Failed: {
        // At most 32 pixels, less when the widget itself is smaller.
        const int side = std::min({width(), height(), 32});
        materialIcon(QStringLiteral("broken_image"), QColor(255, 255, 255, 140))
            .paint(&painter, QRect((width() - side) / 2, (height() - side) / 2, side, side));
        break;
    }
    case State::Loaded: {
        const Qt::AspectRatioMode mode =
            m_fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
        // For a 200 by 100 picture in a 100 by 100 widget, Cover keeps 200 by 100 and starts at x
        // -50, with the clip cutting both sides; otherwise it shrinks to 100 by 50 and starts at y
        // 25.
        const QSize scaled = m_pixmap.size().scaled(size(), mode);
        const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                           scaled.width(), scaled.height());
        painter.setClipRect(rect());
        painter.drawPixmap(target, m_pixmap);
        break;
    }
    }
}
