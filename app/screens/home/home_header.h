#pragma once

#include "backend/user_profile.h"

#include <QFrame>
#include <QPointer>
#include <QUrl>

class NetworkImage;
class QLabel;
#include <QMenu>
class QPushButton;

// The home screen's header bar: logo and title at the left; "Watch Tutorial", the projects and
// credits chips and the avatar with the user menu at the right.
class HomeHeader : public QFrame
{
    Q_OBJECT
public:
    explicit HomeHeader(const QUrl &logo, QWidget *parent = nullptr);

    void setProfile(const UserProfile &profile);
    void setLogo(const QUrl &logo);
    QUrl logo() const;

    QString projectsChipText() const;
    QString creditsChipText() const;
    QString avatarText() const;
    QPushButton *avatarButton() const { return m_avatar; }
    QPushButton *tutorialButton() const { return m_tutorial; }

    // Opens the user menu under the avatar (as pressing it does) and returns it.
    QMenu *openUserMenu();
    QMenu *userMenu() const { return m_menu; }

Q_SIGNALS:
    void tutorialRequested();
    void logoutRequested();

private:
    UserProfile m_profile;
    NetworkImage *m_logo;
    QPushButton *m_tutorial;
    QLabel *m_projectsChip;
    QLabel *m_creditsChip;
    QPushButton *m_avatar;
    QPointer<QMenu> m_menu;
};
