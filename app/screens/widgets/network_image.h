#pragma once

#include <QIcon>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

class BusyIndicator;

// An image loaded from a web address: a progress indicator while it loads, an error placeholder
// when it cannot be loaded, a plain grey area when there is no address. Addresses loaded once
// are drawn from the program's image cache.
class NetworkImage : public QWidget
{
    Q_OBJECT
public:
    enum class Fit { Cover, Contain };
    enum class State { Empty, Loading, Loaded, Failed };

    explicit NetworkImage(Fit fit = Fit::Cover, QWidget *parent = nullptr);

    void setUrl(const QUrl &url);
    QUrl url() const { return m_url; }
    // Drawn in place of the image when there is no address or the image cannot be loaded.
    void setFallback(const QIcon &icon);
    State state() const { return m_state; }

Q_SIGNALS:
    void stateChanged(NetworkImage::State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void downloadFinished(const QUrl &url);
    void showImage(const QByteArray &bytes);
    void setState(State state);

    Fit m_fit;
    State m_state = State::Empty;
    QUrl m_url;
    QPixmap m_pixmap;
    QIcon m_fallback;
    BusyIndicator *m_indicator;
};
