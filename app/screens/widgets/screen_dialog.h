#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

// The screens' dialog: a title, a body and a row of buttons on the panel colour, opened inside
// the window over a dimming barrier.
class ScreenDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Closing {
        Dismissible, // a tap outside or Escape closes it, like its buttons
        ButtonsOnly, // its own buttons, Escape (as its cancel button) or the navigator's pop
        Blocking,    // nothing closes it; it stays until the program ends
    };
    enum class ButtonStyle { Text, Blue, Red, Green };

    ScreenDialog(const QString &title, Closing closing, QWidget *parent = nullptr);

    QString title() const { return windowTitle(); }
    Closing closing() const { return m_closing; }

    // A paragraph of text in the body.
    QLabel *addMessage(const QString &text);
    // The body, for anything else.
    QVBoxLayout *body() const { return m_body; }
    // Buttons line up at the right in the order they are added.
    QPushButton *addButton(const QString &text, ButtonStyle style);
    // The header's own close button (a cross at the right of the title); it rejects the dialog.
    QPushButton *addCloseButton();
    // The button with this text, or nullptr.
    QPushButton *button(const QString &text) const;
    // Shows why what was entered cannot be used, under the body, and returns true; the dialog
    // stays open for a correction. Returns false for no problem, and takes away the reason an
    // earlier value was refused for.
    bool showProblem(const std::optional<QString> &problem);

    // The widget that has the keyboard focus when the dialog opens.
    void setInitialFocus(QWidget *widget);
    // The button that Enter presses: a dialog of one field confirms with it, as a form does.
    // Without one, Enter presses nothing. Enter on a focused button always presses that button.
    void setEnterButton(QPushButton *button);
    // The button that Escape presses, so that Escape does nothing while it is disabled (a dialog
    // at work). Without one, Escape rejects the dialog unless it is blocking.
    void setCancelButton(QPushButton *button);

    // Opens the dialog over the window that `context` is in and finishes with its result. The
    // dialog belongs to `context`: it closes when the screen holding `context` is discarded.
    QCoro::Task<int> openOver(QWidget *context);

public Q_SLOTS:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Tab and Backtab go round the dialog's own controls: the screen under it is out of reach.
    bool focusNextPrevChild(bool next) override;

private:
    Closing m_closing;
    QHBoxLayout *m_header;
    QVBoxLayout *m_body;
    QHBoxLayout *m_buttons;
    QPointer<QWidget> m_initialFocus;
    QPointer<QPushButton> m_enterButton;
    QPointer<QPushButton> m_cancelButton;
    QPointer<QLabel> m_problem;
};
