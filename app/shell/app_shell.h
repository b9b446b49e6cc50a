#pragma once

#include <QWidget>

class Navigator;
class NoticeBar;
class QStackedWidget;

// The root of the window: the theme's background, the stack of screens and the notice bar.
class AppShell : public QWidget
{
    Q_OBJECT
public:
    // The window title of the program.
    static QString title();

    // The stack starts with `firstScreen`, or with an AuthGate when none is given (that needs
    // BackendClient::initialize() to have finished).
    explicit AppShell(QWidget *firstScreen = nullptr, QWidget *parent = nullptr);
    ~AppShell() override;

    Navigator *navigator() const { return m_navigator; }
    NoticeBar *noticeBar() const { return m_notice; }
    // The shell `widget` is in (also from a dialog opened over it); nullptr when none.
    static AppShell *of(const QWidget *widget);

private:
    QStackedWidget *m_stack;
    Navigator *m_navigator;
    NoticeBar *m_notice;
};
