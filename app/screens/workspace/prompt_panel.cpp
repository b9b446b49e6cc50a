/*
 * Lays out the folding prompt panel and animates its height. Folding, and text changes while open,
 * both go through animateToTarget, which moves the panelHeight property towards targetHeight; that
 * property sets the widget's fixed height, so the surrounding layout follows each step. Clicks and
 * typing leave as signals, while the setters bring state in. m_settingText tells the two
 * directions apart for the prompt, so text set from outside is not reported back as typing.
 */
#include "screens/workspace/prompt_panel.h"

#include "screens/widgets/screen_style.h"
#include "shell/theme.h"
#include "workspace/workspace_session.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

PromptPanel::PromptPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("promptPanel"));
    // A plain QWidget subclass does not paint a style sheet background unless this is set.
    setAttribute(Qt::WA_StyledBackground);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The whole header is one button, so a click anywhere on it folds the panel.
    m_header = new QPushButton;
    m_header->setObjectName(QStringLiteral("promptHeader"));
    m_header->setFixedHeight(headerHeight);
    m_header->setCursor(Qt::PointingHandCursor);
    // Tab reaches it, so the folded panel opens from the keyboard too; a click keeps the focus.
    m_header->setFocusPolicy(Qt::TabFocus);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(12, 0, 8, 0);
    headerRow->setSpacing(8);
    auto *title = ScreenStyle::plainLabel(QStringLiteral("PROMPT"), QStringLiteral("promptTitle"));
    m_credits = new QLabel;
    m_credits->setObjectName(QStringLiteral("promptCredits"));
    m_credits->setFixedHeight(24);
    m_arrow = new QLabel;
    m_arrow->setObjectName(QStringLiteral("promptArrow"));
    m_arrow->setFixedSize(24, 24);
    // The labels lie on top of the button; letting the mouse through gives the button its hover
    // and clicks there too.
    for (QLabel *label : {title, m_credits, m_arrow})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    headerRow->addWidget(m_credits);
    headerRow->addWidget(m_arrow);
    layout->addWidget(m_header);

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("promptBody"));
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(12, 8, 12, 8);
    body->setSpacing(8);

    m_supabaseRow = new QWidget;
    auto *supabaseRow = new QHBoxLayout(m_supabaseRow);
    supabaseRow->setContentsMargins(0, 0, 0, 0);
    m_addSupabase = new QPushButton(QStringLiteral("Add Supabase"));
    m_addSupabase->setObjectName(QStringLiteral("addSupabaseButton"));
    ScreenStyle::setRole(m_addSupabase, ScreenStyle::ButtonRole::Success);
    m_addSupabase->setCursor(Qt::PointingHandCursor);
    supabaseRow->addWidget(m_addSupabase);
    supabaseRow->addStretch(1);
    body->addWidget(m_supabaseRow);

    m_prompt = new QPlainTextEdit;
    m_prompt->setObjectName(QStringLiteral("promptField"));
    m_prompt->setPlaceholderText(
        QStringLiteral("e.g., Add a login screen with email and password fields"));
    m_prompt->setFont(themeFont(ThemeFont::Poppins, 14));
    ScreenStyle::dimPlaceholder(m_prompt);
    body->addWidget(m_prompt, 1);

    auto *updateRow = new QHBoxLayout;
    updateRow->addStretch(1);
    m_update = new QPushButton(QStringLiteral("Update With AI"));
    m_update->setObjectName(QStringLiteral("updateWithAiButton"));
    m_update->setCursor(Qt::PointingHandCursor);
    // A notice shown meanwhile stands above the button, not over it.
    m_update->setProperty("keepClearOfNotices", true);
    // While busy it is disabled, and greyed more than a disabled button is: it reads as "busy".
    ScreenStyle::setRole(m_update, ScreenStyle::ButtonRole::Primary);
    updateRow->addWidget(m_update);
    body->addLayout(updateRow);
    layout->addWidget(m_body, 1);
    // Matches m_expanded, which starts as false. setExpanded(false) could not do this, as it
    // returns early when nothing changes.
    m_body->hide();

    // The name must match the Q_PROPERTY in the header, as the animation looks it up at run time
    // and writes through setPanelHeight.
    m_animation = new QPropertyAnimation(this, "panelHeight", this);
    m_animation->setDuration(animationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);

    connect(m_header, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });
    connect(m_addSupabase, &QPushButton::clicked, this, &PromptPanel::addSupabaseClicked);
    connect(m_update, &QPushButton::clicked, this, &PromptPanel::updateWithAiClicked);
    // Runs for typing and for setPromptText alike: the height has to follow both, but just typing
    // is reported. While folded the height stays at the header's, and the new text counts when the
    // panel is next opened.
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] {
        if (m_expanded)
            animateToTarget();
        if (!m_settingText)
            Q_EMIT promptTextChanged(m_prompt->toPlainText());
    });

    setCredits(0);
    updateArrow();
    setFixedHeight(headerHeight);
}

void PromptPanel::setCredits(qint64 credits)
{
    m_credits->setText(QStringLiteral("Credits: ") + QString::number(credits));
}

// The prompt field stays enabled, so the user can go on writing while an operation runs.
void PromptPanel::setBusy(bool busy)
{
    m_busy = busy;
    m_addSupabase->setEnabled(!busy);
    m_update->setEnabled(!busy);
}

// Hiding the row gives its room to the prompt field. The panel's height does not change, since
// heightFor counts text lines alone.
void PromptPanel::setBackendFilePresent(bool present)
{
    m_supabaseRow->setVisible(!present);
}

void PromptPanel::setPromptText(const QString &text)
{
    // Setting the same text again would move the cursor to the start and clear the undo history,
    // for instance when typed text comes back from a listener.
    if (text == m_prompt->toPlainText())
        return;
    // textChanged is sent while setPlainText runs, so the flag needs to be set just around that
    // call.
    m_settingText = true;
    m_prompt->setPlainText(text);
    m_settingText = false;
}

QString PromptPanel::promptText() const
{
    return m_prompt->toPlainText();
}

// expandedChanged goes out as the animation starts, not when it ends. A listener that needs the
// final height should read targetHeight(), not panelHeight().
void PromptPanel::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    // Folding hides the body at once; the header alone then shrinks into place.
    m_body->setVisible(expanded);
    updateArrow();
    animateToTarget();
    Q_EMIT expandedChanged(expanded);
}

// Counts line breaks, not wrapped lines. Empty text is one line and gives 200, 5 lines give 4 * 20
// + 200 = 280, and from 11 lines on it stays at 400.
int PromptPanel::heightFor(const QString &text)
{
    const qsizetype lines = text.count(u'\n') + 1;
    return int(std::clamp<qsizetype>((lines - 1) * 20 + 200, 200, 400));
}

int PromptPanel::targetHeight() const
{
    return m_expanded ? heightFor(m_prompt->toPlainText()) : headerHeight;
}

void PromptPanel::setPanelHeight(int height)
{
    setFixedHeight(height);
}

// An animation already heading for the target is left to finish, so typing within a line does not
// restart it. For a new target it stops and starts again from the height reached: a panel folded
// at 120 on its way up to 200 goes from 120 to 40 without a jump.
void PromptPanel::animateToTarget()
{
    const int target = targetHeight();
    if (m_animation->state() == QAbstractAnimation::Running) {
        if (m_animation->endValue().toInt() == target)
            return;
        m_animation->stop();
    } else if (height() == target) {
        return;
    }
    m_animation->setStartValue(height());
    m_animation->setEndValue(target);
    m_animation->start();
}

// The icon shows the way a click will move the panel, and must agree with arrowDirection() in the
// header.
void PromptPanel::updateArrow()
{
    m_arrow->setPixmap(materialIcon(m_expanded ? QStringLiteral("keyboard_arrow_down")
                                               : QStringLiteral("keyboard_arrow_up"))
                           .pixmap(24, 24));
}
