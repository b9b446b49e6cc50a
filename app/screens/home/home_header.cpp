/*
 * Lays out the home screen's top bar and keeps it in step with the user's profile. setProfile
 * stores a copy and writes the chips and the avatar letter from it; the user menu is built afresh
 * from that copy when it opens, so it needs no updating of its own. Logout and the tutorial leave
 * as signals, because the screen carries them out.
 */
#include "screens/home/home_header.h"

#include "screens/widgets/network_image.h"
#include "screens/widgets/screen_style.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

// Starts without text or parent: setProfile writes the text and the layout gives the parent.
QLabel *chip(const QString &objectName)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setFixedHeight(28);
    return label;
}

} // namespace

HomeHeader::HomeHeader(const QUrl &logo, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("homeHeader"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(64);
    // A narrow window squeezes the header rather than the window refusing to get narrower.
    setMinimumWidth(1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(12);

    m_logo = new NetworkImage(NetworkImage::Fit::Contain);
    m_logo->setObjectName(QStringLiteral("homeLogo"));
    m_logo->setFixedSize(32, 32);
    m_logo->setFallback(materialIcon(QStringLiteral("rocket_launch"), Theme::blue));
    m_logo->setUrl(logo);
    layout->addWidget(m_logo);
    auto *title = new QLabel(QStringLiteral("Quelvo (Beta)"));
    title->setFont(themeFont(ThemeFont::Poppins, 20, QFont::Bold));
    title->setObjectName(QStringLiteral("homeTitle"));
    // Ignored lets the layout shrink the title below its natural width, and the minimum stops it
    // at a third: a hint of 150 pixels allows 50. The font must be set first, since the hint is
    // measured with it.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setMinimumWidth(title->sizeHint().width() / 3);
    layout->addWidget(title, 1);

    m_tutorial = new QPushButton(QStringLiteral("Watch Tutorial"));
    m_tutorial->setIcon(materialIcon(QStringLiteral("play_circle_outline"), Theme::accent));
    m_tutorial->setCursor(Qt::PointingHandCursor);
    ScreenStyle::setRole(m_tutorial, ScreenStyle::ButtonRole::Text);
    layout->addWidget(m_tutorial);
    m_projectsChip = chip(QStringLiteral("homeProjectsChip"));
    layout->addWidget(m_projectsChip);
    m_creditsChip = chip(QStringLiteral("homeCreditsChip"));
    layout->addWidget(m_creditsChip);

    m_avatar = new QPushButton;
    m_avatar->setObjectName(QStringLiteral("avatar"));
    m_avatar->setFixedSize(36, 36);
    m_avatar->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_avatar);

    connect(m_tutorial, &QPushButton::clicked, this, &HomeHeader::tutorialRequested);
    connect(m_avatar, &QPushButton::clicked, this, [this] { openUserMenu(); });
    // An empty profile fills the chips and the avatar until the real one arrives; all three must
    // exist by now.
    setProfile({});
}

void HomeHeader::setLogo(const QUrl &logo)
{
    m_logo->setUrl(logo);
}

QUrl HomeHeader::logo() const
{
    return m_logo->url();
}

void HomeHeader::setProfile(const UserProfile &profile)
{
    m_profile = profile;
    m_projectsChip->setText(QStringLiteral("Projects left: %1").arg(profile.projectsLeft()));
    m_creditsChip->setText(QStringLiteral("Credits: %1").arg(profile.creditsLeft()));
    m_avatar->setText(profile.avatarLetter());
}

QString HomeHeader::projectsChipText() const
{
    return m_projectsChip->text();
}

QString HomeHeader::creditsChipText() const
{
    return m_creditsChip->text();
}

QString HomeHeader::avatarText() const
{
    return m_avatar->text();
}

QMenu *HomeHeader::openUserMenu()
{
    if (m_menu)
        m_menu->close();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("userMenu"));
    // A closed menu deletes itself, and the QPointer m_menu then becomes null, so userMenu() does
    // not return a dead one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The first three entries only inform.
    for (const QString &text :
         {m_profile.menuName(), QStringLiteral("Projects left: %1").arg(m_profile.projectsLeft()),
          QStringLiteral("Credits: %1").arg(m_profile.creditsLeft())})
        menu->addAction(text)->setEnabled(false);
    menu->addSeparator();
    QAction *logout =
        menu->addAction(materialIcon(QStringLiteral("logout")), QStringLiteral("Logout"));
    connect(logout, &QAction::triggered, this, &HomeHeader::logoutRequested);
    m_menu = menu;
    // Aligns the menu's right edge with the avatar's: a menu 180 wide under the 36 wide avatar
    // starts at x = 36 - 180 = -144 and y = 36 + 4 = 40, relative to the avatar. popup() returns
    // at once, unlike exec(), so the caller gets the menu while it is open.
    menu->popup(m_avatar->mapToGlobal(
        QPoint(m_avatar->width() - menu->sizeHint().width(), m_avatar->height() + 4)));
    return menu;
}
