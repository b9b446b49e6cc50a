/*
 * Shows a project's name, its folder when that can be determined, and a button leading back. The
 * constructor does all the building; afterwards only the click handler acts, and it looks up the
 * navigator at that moment. It needs no navigator to be built, and without one the button does
 * nothing.
 */
#include "screens/update_placeholder_screen.h"

#include "projects/project_store.h"
#include "screens/screen_style.h"
#include "shell/navigator.h"
#include "shell/routes.h"
#include "shell/theme.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

UpdatePlaceholderScreen::UpdatePlaceholderScreen(const QString &projectName, QWidget *parent)
    : QWidget(parent), m_projectName(projectName)
{
    setObjectName(QStringLiteral("updatePlaceholderScreen"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // sheet selects by object name, so the name set above must match it, and child widgets do not
    // take on the background.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#updatePlaceholderScreen { background: %1; }")
                      .arg(Theme::background.name()));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);
    // This stretch of 1 and the stretch of 2 at the end share the spare height: of 300 spare
    // pixels, 100 go above the block and 200 below, which keeps it above the middle.
    layout->addStretch(1);

    auto *name = new QLabel(projectName);
    name->setObjectName(QStringLiteral("projectName"));
    // Plain text keeps a name such as "<b>x</b>" from being read as markup.
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    name->setFont(themeFont(ThemeFont::Poppins, 30, QFont::Bold));
    name->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(name);

    QString folder;
    // projectPath() may throw; the folder then stays empty and its label is left out, while the
    // rest of the screen is built as usual.
    try {
        folder = QDir::toNativeSeparators(ProjectStore::projectPath(projectName));
    } catch (const std::exception &) {
        // No Documents folder: the name alone identifies the project.
    }
    if (!folder.isEmpty()) {
        auto *path = new QLabel(folder);
        path->setObjectName(QStringLiteral("projectFolder"));
        path->setTextFormat(Qt::PlainText);
        path->setAlignment(Qt::AlignCenter);
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        path->setStyleSheet(QStringLiteral("color: rgba(255,255,255,179); font-size: 14px;"));
        layout->addWidget(path);
    }

    auto *back = new QPushButton(materialIcon(QStringLiteral("arrow_back"), Qt::black),
                                 QStringLiteral("Back to projects"));
    back->setObjectName(QStringLiteral("backButton"));
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(ScreenStyle::filledButton(ScreenStyle::amber, Qt::black, 8));
    layout->addSpacing(8);
    layout->addWidget(back, 0, Qt::AlignCenter);
    layout->addStretch(2);

    // Back leads to the home screen below; with nothing below it, to a new one.
    connect(back, &QPushButton::clicked, this, [this] {
        Navigator *navigator = Navigator::of(this);
        if (!navigator)
            return;
        if (navigator->screenCount() > 1)
            navigator->pop();
        else
            navigator->replaceNamed(Routes::home);
    });
}

UpdatePlaceholderScreen::~UpdatePlaceholderScreen() = default;
