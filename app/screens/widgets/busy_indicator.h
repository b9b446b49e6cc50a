#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// A spinning arc: the progress indicator that stands where a busy control was. It animates only
// while visible.
class BusyIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit BusyIndicator(const QColor &color, int diameter = 36, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    int m_diameter;
    QVariantAnimation *m_animation;
};
