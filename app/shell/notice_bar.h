#pragma once

#include "notice.h"

#include <QFrame>

class QLabel;
class QTimer;

// The transient bar at the bottom of the window. It floats over the screens (they keep their
// size) and above open dialogs, spans the window's width and hides itself after 4 seconds. A
// widget with the property "keepClearOfNotices" set (a button the user is about to press) is
// never covered: the bar stands above it instead.
class NoticeBar : public QFrame
{
    Q_OBJECT
public:
    explicit NoticeBar(QWidget *window);

    void showText(const QString &text, NoticeKind kind);
    QString text() const;
    NoticeKind kind() const { return m_kind; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QLabel *m_label;
    QTimer *m_timer;
    NoticeKind m_kind = NoticeKind::Plain;
};
