#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class DialogBarrier;
class QDialog;
class QStackedWidget;
class QWidget;

// The window's stack of screens (last in, first out) and the modal dialogs open above it.
//
// The stack owns its screens. A screen that is replaced or popped is discarded: hidden and taken
// out of the window at once, its dialogs with it, and deleted later (deleteLater), so work it
// started must not touch it afterwards: continue tasks with QCoro::connect(task, this, ...) or
// guard `this` with a QPointer (isMounted) after every co_await.
class Navigator : public QObject
{
    Q_OBJECT
public:
    // `stack` shows the screens; `root` is the widget dialogs are opened over (the window).
    Navigator(QStackedWidget *stack, QWidget *root);
    ~Navigator() override;

    // The navigator of the window `widget` is in (also from inside a dialog opened over it);
    // nullptr when there is none.
    static Navigator *of(const QWidget *widget);

    // Puts `screen` on top; the previous top stays below, hidden. Takes ownership.
    void push(QWidget *screen);
    // Puts `screen` in place of the top screen, which is discarded. Takes ownership.
    void replace(QWidget *screen);
    // The same with a fresh screen of a named route ("/home", "/code-gen", "/update"); the
    // argument is the project name where the route takes one. An unknown route changes nothing
    // and writes a console line.
    void pushNamed(const QString &route, const QString &argument = {});
    void replaceNamed(const QString &route, const QString &argument = {});
    // Closes the top dialog (reject()) when one is open, else discards the top screen. The
    // bottom screen is never popped: the window always shows a screen.
    void pop();

    // Opens `dialog` modally inside the window, centred over a dimming barrier, and finishes
    // with its result code when it is closed (done()/accept()/reject(), or pop()). The call
    // returns at once; the event loop keeps running while the dialog is open, nothing blocks.
    // A click on the barrier outside the dialog rejects it when `dismissible`. Takes ownership:
    // the dialog is deleted later after it closed. A dialog destroyed without closing finishes
    // with QDialog::Rejected.
    // Callers that need no result may drop the task; callers that need it should continue with
    // QCoro::connect(navigator->showDialog(d), this, [](int result) { ... }) so that a closed
    // screen drops the result.
    // `owner` is the widget the dialog is opened from: when the screen it is in is discarded,
    // the dialog goes too (at once, whatever its closing rules), and finishes with Rejected.
    QCoro::Task<int> showDialog(QDialog *dialog, bool dismissible = true, QWidget *owner = nullptr);

    // Takes a screen out of the window at once (hidden, without a parent, so that it no longer
    // finds a navigator), closes the dialogs opened from it and deletes it later. For screens
    // that leave the stack, and for those that a screen of the stack shows inside itself.
    static void discard(QWidget *screen);

    QWidget *topScreen() const;
    int screenCount() const;
    // The dialog on top, nullptr when none is open.
    QDialog *topDialog() const;
    int dialogCount() const;

Q_SIGNALS:
    // The top screen changed (push, replace, pop of a screen).
    void topScreenChanged();
    // A dialog opened or closed.
    void dialogsChanged();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void removeScreen(QWidget *screen);
    void dialogClosed(DialogBarrier *barrier);
    void closeDialogsOf(const QWidget *screen);
    void dropBarrier(DialogBarrier *barrier);
    void afterDialogsClosed();

    QStackedWidget *m_stack;
    QWidget *m_root;
    QList<QPointer<DialogBarrier>> m_barriers;
};
