/*
 * Paints text wrapped to a limited number of lines and shortens the last one. linesFor() does the
 * wrapping for a given width, and painting, height calculation and visibleLines() all go through
 * it, so they break the text alike. Nothing is cached: the lines are worked out anew on each call.
 */
#include "screens/widgets/elided_label.h"

#include <QPainter>
#include <QTextLayout>

// A limit below 1 is raised to 1, so linesFor() always has a last line to cut.
ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent), m_text(text), m_maxLines(std::max(1, maxLines))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells layouts to ask heightForWidth(), since a narrower label may need more lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // New text can change the number of lines, so the layout must ask for the size again; a new
    // alignment needs only a repaint.
    updateGeometry();
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QStringList ElidedLabel::linesFor(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics metrics(font());
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a limit of 2, the first pass finds 0 lines and appends a normal one. The second
        // finds 1 and takes everything from its start to the end of the text, so the ellipsis
        // appears only if that remainder is too wide.
        if (lines.size() == m_maxLines - 1) {
            // The last line allowed takes the rest of the text, cut to fit.
            const QString rest = m_text.mid(line.textStart()).simplified();
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QStringList ElidedLabel::visibleLines() const
{
    return linesFor(contentsRect().width());
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = metrics.horizontalAdvance(m_text);
    // Text 1000 pixels wide asks for 400 and the height of its wrapped lines; text 150 wide asks
    // for 150.
    return {std::min(width, 400), heightForWidth(std::min(width, 400))};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 4, metrics.lineSpacing()};
}

int ElidedLabel::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    // Empty text has no lines but still gets the height of one.
    return std::max<qsizetype>(1, linesFor(width).size()) * metrics.lineSpacing();
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics(font());
    const QRect area = contentsRect();
    int y = area.top();
    for (const QString &line : linesFor(area.width())) {
        painter.drawText(QRect(area.left(), y, area.width(), metrics.lineSpacing()),
                         int(m_alignment | Qt::AlignVCenter) | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    }
}
