/*
 * Shows one picture fetched from a URL and tracks it through four states, which setState()
 * records, announces and repaints for. setUrl() uses the bytes that the shared ImageCache already
 * holds, or starts a fetch and waits for the cache's finished signal. That signal leads through
 * downloadFinished() to showImage(), which decodes the bytes. paintEvent() only reads what the
 * other methods left behind.
 */
#include "screens/widgets/network_image.h"

#include "screens/widgets/busy_indicator.h"
#include "screens/widgets/image_cache.h"
#include "shell/theme.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

NetworkImage::NetworkImage(Fit fit, QWidget *parent)
    : QWidget(parent), m_fit(fit), m_indicator(new BusyIndicator(Theme::accent, 24, this))
{
    m_indicator->hide();
    connect(&ImageCache::instance(), &ImageCache::finished, this, &NetworkImage::downloadFinished);
}

void NetworkImage::setUrl(const QUrl &url)
{
    // An address that is loading or already shown is left alone, but setting a failed one again
    // makes a new attempt.
    if (url == m_url && m_state != State::Failed)
        return;
    m_url = url;
    m_pixmap = {};
    if (url.isEmpty() || !url.isValid()) {
        setState(State::Empty);
        return;
    }
    ImageCache &cache = ImageCache::instance();
    if (const std::optional<QByteArray> bytes = cache.bytes(url)) {
        showImage(*bytes);
        return;
    }
    setState(State::Loading);
    cache.fetch(url);
}

void NetworkImage::setFallback(const QIcon &icon)
{
    m_fallback = icon;
    update();
}

void NetworkImage::downloadFinished(const QUrl &url)
{
    // The signal reaches every connected widget whichever address finished, so one for another
    // address, or for one this widget has since left, is dropped here.
    if (url != m_url || m_state != State::Loading)
        return;
    // The signal carries only the address: bytes missing from the cache are what marks a failed
    // download.
    if (const std::optional<QByteArray> bytes = ImageCache::instance().bytes(url))
        showImage(*bytes);
    else
        setState(State::Failed);
}

void NetworkImage::showImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Vector images are drawn at the size they are shown at, not their nominal one.
    if (reader.format() == "svg" || reader.format() == "svgz") {
        const QSize nominal = reader.size().isValid() ? reader.size() : QSize(256, 256);
        // Twice the size in device pixels, from a floor of 64 by 64. At ratio 1 a 100x50 widget
        // counts as 100x64 and asks for 200x128, so a 256x256 drawing is rendered at 200x200.
        const QSize wanted = size().expandedTo(QSize(64, 64)) * (devicePixelRatioF() * 2);
        reader.setScaledSize(nominal.scaled(wanted, Qt::KeepAspectRatioByExpanding));
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        setState(State::Failed);
        return;
    }
    m_pixmap = QPixmap::fromImage(image);
    setState(State::Loaded);
}

void NetworkImage::setState(State state)
{
    m_state = state;
    m_indicator->setVisible(state == State::Loading);
    m_indicator->move((width() - m_indicator->width()) / 2, (height() - m_indicator->height()) / 2);
    update();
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
    if (!m_fallback.isNull() && (m_state == State::Empty || m_state == State::Failed)) {
        m_fallback.paint(&painter, rect());
        return;
    }
    switch (m_state) {
    case State::Empty:
        if (m_fit == Fit::Cover)
            painter.fillRect(rect(), Theme::emptyImage);
        break;
    case State::Loading:
        break;
    case State::Failed: {
        const int side = std::min({width(), height(), 32});
        materialIcon(QStringLiteral("broken_image"), Theme::faintText)
            .paint(&painter, QRect((width() - side) / 2, (height() - side) / 2, side, side));
        break;
    }
    case State::Loaded: {
        const Qt::AspectRatioMode mode =
            m_fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
        // A 200x100 picture in a 100x100 widget keeps its size under Cover and starts at x = -50,
        // the clip cutting both sides; under Contain it becomes 100x50 at y = 25.
        const QSize scaled = m_pixmap.size().scaled(size(), mode);
        const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                           scaled.width(), scaled.height());
        painter.setClipRect(rect());
        painter.drawPixmap(target, m_pixmap);
        break;
    }
    }
}
