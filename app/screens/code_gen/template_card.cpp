/*
 * Shows one template as a clickable card: a thumbnail over a name of up to two lines, built in the
 * constructor from a stored copy of the template. Both children let mouse events through, so the
 * card itself receives the release and turns it into clicked(). The keyboard handler ends in the
 * same signal, so a listener needs one connection.
 */
#include "screens/code_gen/template_card.h"

#include "screens/widgets/elided_label.h"
#include "screens/widgets/key_activation.h"
#include "screens/widgets/network_image.h"
#include "shell/theme.h"

#include <QMouseEvent>
#include <QVBoxLayout>

TemplateCard::TemplateCard(const AppTemplate &appTemplate, QWidget *parent)
    : QFrame(parent), m_template(appTemplate)
{
    setObjectName(QStringLiteral("templateCard"));
    setAttribute(Qt::WA_StyledBackground);
    // The style sheet lights the card under the pointer.
    setAttribute(Qt::WA_Hover);
    setFixedWidth(cardWidth);
    setCursor(Qt::PointingHandCursor);
    setToolTip(displayName());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(4);
    // With cardWidth at 120 the box becomes 120 by 75; multiplying before dividing matters, as 10
    // / 16 alone is 0 in integer arithmetic.
    auto *image = new NetworkImage(NetworkImage::Fit::Cover);
    image->setObjectName(QStringLiteral("templateThumbnail"));
    // The thumbnails are drawn at 16:10; a box of that shape shows them whole, title and all.
    image->setFixedSize(cardWidth, cardWidth * 10 / 16);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    image->setUrl(QUrl(appTemplate.thumbnail.value_or(QString())));
    layout->addWidget(image);

    auto *name = new ElidedLabel(displayName(), 2);
    name->setObjectName(QStringLiteral("templateName"));
    name->setContentsMargins(8, 0, 8, 0);
    QPalette palette = name->palette();
    palette.setColor(QPalette::WindowText, Theme::text);
    name->setPalette(palette);
    QFont font = name->font();
    font.setPixelSize(13);
    font.setBold(true);
    name->setFont(font);
    // Room for two lines even when the name needs one, so that short and long names take the same
    // height.
    name->setFixedHeight(2 * QFontMetrics(font).lineSpacing());
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(name);
    layout->addStretch(1);
    setAccessibleName(displayName());
    KeyActivation::install(this, [this] { Q_EMIT clicked(); });
}

QString TemplateCard::displayName() const
{
    return m_template.name.value_or(QStringLiteral("Unnamed Template"));
}

// A press dragged off the card and released outside emits nothing.
void TemplateCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    event->accept();
}
