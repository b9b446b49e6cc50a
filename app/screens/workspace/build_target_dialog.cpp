/*
 * Offers the entries of buildTargets() as a column of buttons and emits targetChosen() with the
 * `target` word of the one clicked. The buttons follow the list's order. Cancel and Escape close
 * the dialog without the signal.
 */
#include "screens/workspace/build_target_dialog.h"

#include "screens/widgets/screen_style.h"
#include "toolchain/build_target.h"

#include <QPushButton>
#include <QVBoxLayout>

BuildTargetDialog::BuildTargetDialog(QWidget *parent)
    : ScreenDialog(titleText(), Closing::ButtonsOnly, parent)
{
    setObjectName(QStringLiteral("buildTargetDialog"));
    auto *column = new QVBoxLayout;
    column->setSpacing(buttonSpacing);
    for (const BuildTarget &target : buildTargets()) {
        auto *button = new QPushButton(target.button);
        button->setObjectName(QStringLiteral("build_") + target.target);
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        ScreenStyle::setRole(button, ScreenStyle::ButtonRole::Choice);
        column->addWidget(button);
        const QString word = target.target;
        // Accepted before the signal goes out, so a receiver that opens something else finds this
        // dialog already closed.
        connect(button, &QPushButton::clicked, this, [this, word] {
            accept();
            Q_EMIT targetChosen(word);
        });
    }
    body()->addLayout(column);
    connect(addButton(QStringLiteral("Cancel"), ButtonStyle::Text), &QPushButton::clicked, this,
            &QDialog::reject);
}
