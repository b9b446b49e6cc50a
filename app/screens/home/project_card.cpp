/*
 * Builds the two kinds of card of the project grid and turns mouse and keyboard input on them into
 * signals; the cards open and delete nothing themselves. A left press on a project card starts a
 * single-shot timer, and whichever comes first decides the outcome: the timeout asks for deletion,
 * while a release inside the card asks for opening. The delete button and the keyboard callbacks
 * emit the same signals, so a receiver can't tell the routes apart. The card for creating a
 * project has no hold timer and reacts to the release alone.
 */
#include "screens/home/project_card.h"

#include "projects/format_project_age.h"
#include "screens/widgets/elided_label.h"
#include "screens/widgets/key_activation.h"
#include "screens/widgets/screen_style.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString badgeIcon = QStringLiteral("rocket_launch");
// How long the left button must stay down before a press counts as a request to delete instead of
// a click.
constexpr int holdMs = 500;
constexpr int cardShadow = 6;

// Paints a gradient tile with an icon in the middle, all scaled from the widget's fixed size. It
// takes no mouse events, so a press on it lands on the card underneath and counts as a press on
// the card.
class Badge : public QWidget
{
public:
    Badge(int diameter, QWidget *parent) : QWidget(parent)
    {
        setFixedSize(diameter, diameter);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The gradient runs diagonally, from the lighter blue at the top left to the deep blue at
        // the bottom right.
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, Theme::blue.lighter(115));
        gradient.setColorAt(1, Theme::deepBlue);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        // Large badges are round; the small one on project cards is a rounded square.
        const qreal radius = width() >= 40 ? width() / 2.0 : 6;
        painter.drawRoundedRect(rect(), radius, radius);
        // The icon takes 11/20 of the width in whole pixels: 15 for a badge of 28, 35 for one of
        // 64. Half of what is left over becomes the offset, 6 and 14 pixels.
        const int icon = width() * 11 / 20;
        materialIcon(badgeIcon).paint(
            &painter, QRect((width() - icon) / 2, (height() - icon) / 2, icon, icon));
    }
};

} // namespace

// Without a parent the caller owns the badge until a layout or a parent takes it; both cards add
// it to a layout straight away.
QWidget *projectBadge(int diameter, QWidget *parent)
{
    return new Badge(diameter, parent);
}

ProjectCard::ProjectCard(const QString &projectName, QWidget *parent)
    : CardFrame(Theme::projectCard, 12, cardShadow, parent), m_projectName(projectName)
{
    setObjectName(QStringLiteral("projectCard"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(projectName);
    auto *layout = new QVBoxLayout(this);
    const QMargins shadow = contentsMargins();
    layout->setContentsMargins(shadow.left() + 16, shadow.top() + 14, shadow.right() + 12,
                               shadow.bottom() + 10);
    layout->setSpacing(6);

    auto *name = new ElidedLabel(projectName, 2);
    name->setObjectName(QStringLiteral("projectName"));
    name->setFont(themeFont(ThemeFont::Poppins, 18, QFont::Bold));
    // One palette serves both labels: this copy gets the name's colour first and is changed again
    // for the description further down.
    QPalette palette = name->palette();
    palette.setColor(QPalette::WindowText, Theme::text);
    name->setPalette(palette);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(name);

    m_description = new ElidedLabel(QString(), 2);
    m_description->setObjectName(QStringLiteral("projectDescription"));
    // Copying the label's own font keeps its family and weight; only the size changes.
    QFont descriptionFont = m_description->font();
    descriptionFont.setPixelSize(13);
    m_description->setFont(descriptionFont);
    palette.setColor(QPalette::WindowText, Theme::secondaryText);
    m_description->setPalette(palette);
    m_description->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A hidden widget takes no room in the layout, so the age moves up under the name until
    // setDescription() supplies a text.
    m_description->hide();
    layout->addWidget(m_description);

    m_modified = new QLabel;
    m_modified->setObjectName(QStringLiteral("projectModified"));
    m_modified->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_modified);
    // Takes up the spare height, which keeps the button row at the bottom edge however many lines
    // the texts need.
    layout->addStretch(1);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    bottom->addStretch(1);
    // Unlike the labels, the button keeps its mouse events. It accepts a left press itself, so
    // pressing it neither starts the card's hold timer nor opens the project.
    m_delete = new QPushButton;
    m_delete->setObjectName(QStringLiteral("deleteProject"));
    m_delete->setIcon(materialIcon(QStringLiteral("delete_outline"), Theme::paleRed));
    m_delete->setIconSize(QSize(22, 22));
    m_delete->setToolTip(QStringLiteral("Delete Project"));
    m_delete->setCursor(Qt::PointingHandCursor);
    ScreenStyle::setRole(m_delete, ScreenStyle::ButtonRole::Icon);
    bottom->addWidget(m_delete);
    bottom->addWidget(projectBadge(28));
    layout->addLayout(bottom);

    connect(m_delete, &QPushButton::clicked, this,
            [this] { Q_EMIT deleteRequested(m_projectName); });
    // The first callback opens and the second deletes, so the keyboard reaches both actions
    // without the hold timer.
    KeyActivation::install(
        this, [this] { Q_EMIT openRequested(m_projectName); },
        [this] { Q_EMIT deleteRequested(m_projectName); });
    setAccessibleName(projectName);
    // Single-shot, so one long press asks for deletion once, however long the button stays down.
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(holdMs);
    connect(&m_holdTimer, &QTimer::timeout, this, [this] {
        // Set before the signal goes out, so that a release handled while a receiver is still
        // running already finds the press used up.
        m_held = true;
        Q_EMIT deleteRequested(m_projectName);
    });
}

// May be called again at any time: an empty text hides the label and gives its room back, any
// other text shows it.
void ProjectCard::setDescription(const QString &description)
{
    m_description->setText(description);
    m_description->setVisible(!description.isEmpty());
}

QString ProjectCard::descriptionText() const
{
    return m_description->text();
}

// The age is turned into text once, at the call. The label does not follow the clock, so a later
// call is needed to bring it up to date.
void ProjectCard::setLastModified(const QDateTime &time)
{
    m_modified->setText(QStringLiteral("Last modified: ") + formatProjectAge(time));
}

// Returns the label's whole text, with the "Last modified: " prefix; empty before the first
// setLastModified().
QString ProjectCard::lastModifiedText() const
{
    return m_modified->text();
}

void ProjectCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Clears what an earlier long press left behind; otherwise no later click could open the
        // project.
        m_held = false;
        m_holdTimer.start();
    }
    event->accept();
}

void ProjectCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Must be read before stop(), which makes the timer inactive. A release after 200 ms finds it
    // running and opens the project; after 700 ms it has already fired, deletion was requested,
    // and the release does nothing.
    const bool wasHolding = m_holdTimer.isActive();
    m_holdTimer.stop();
    // Releasing outside the card cancels the click. Releasing another button during the press
    // stops the timer too, so the left release that follows no longer opens.
    if (event->button() == Qt::LeftButton && wasHolding && !m_held &&
        rect().contains(event->position().toPoint()))
        Q_EMIT openRequested(m_projectName);
    event->accept();
}

CreateProjectCard::CreateProjectCard(QWidget *parent)
    : CardFrame(Theme::createCard, 12, cardShadow, parent)
{
    setObjectName(QStringLiteral("createProjectCard"));
    setOutline(Theme::blue, 2);
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    layout->addStretch(1);
    layout->addWidget(projectBadge(64), 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    // One label per line fixes the line break, whatever the width of the card.
    for (const QString &line : {QStringLiteral("Create a Quelvo"), QStringLiteral("project")}) {
        auto *label = new QLabel(line);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(themeFont(ThemeFont::Poppins, 17, QFont::DemiBold));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    KeyActivation::install(this, [this] { Q_EMIT clicked(); });
    setAccessibleName(QStringLiteral("Create a Quelvo project"));
}

void CreateProjectCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    event->accept();
}
