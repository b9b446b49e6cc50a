#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPropertyAnimation;
class QPushButton;

// The workspace's prompt panel under the editor: a header that folds it open and shut, showing
// the credits, and a body with "Add Supabase", the prompt and "Update With AI". A view only: it
// reports clicks and typing, and the screen feeds it the session's state.
class PromptPanel : public QWidget
{
    Q_OBJECT
    // The height the panel has now; animated towards targetHeight.
    Q_PROPERTY(int panelHeight READ panelHeight WRITE setPanelHeight)
public:
    static constexpr int headerHeight = 40;
    static constexpr int animationMs = 300;
    // The open panel's height for the prompt: 200 for one line, 20 more for each further line,
    // at most 400.
    static int heightFor(const QString &text);

    explicit PromptPanel(QWidget *parent = nullptr);

    void setCredits(qint64 credits);
    void setBusy(bool busy);
    void setBackendFilePresent(bool present);
    // Replaces the prompt without emitting promptTextChanged.
    void setPromptText(const QString &text);
    QString promptText() const;

    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // Where the height is going: the header's alone while folded, else the prompt's.
    int targetHeight() const;
    int panelHeight() const { return height(); }

    QPushButton *header() const { return m_header; }
    QLabel *creditsLabel() const { return m_credits; }
    // "up" while folded, "down" while open.
    QString arrowDirection() const
    {
        return m_expanded ? QStringLiteral("down") : QStringLiteral("up");
    }
    QPushButton *addSupabaseButton() const { return m_addSupabase; }
    QPlainTextEdit *promptField() const { return m_prompt; }
    QPushButton *updateButton() const { return m_update; }
    QPropertyAnimation *heightAnimation() const { return m_animation; }

Q_SIGNALS:
    void promptTextChanged(const QString &text);
    void expandedChanged(bool expanded);
    void addSupabaseClicked();
    void updateWithAiClicked();

private:
    void setPanelHeight(int height);
    void animateToTarget();
    void updateArrow();

    QPushButton *m_header;
    QLabel *m_credits;
    QLabel *m_arrow;
    QWidget *m_body;
    QWidget *m_supabaseRow;
    QPushButton *m_addSupabase;
    QPlainTextEdit *m_prompt;
    QPushButton *m_update;
    QPropertyAnimation *m_animation;
    bool m_expanded = false;
    bool m_busy = false;
    bool m_settingText = false;
};
