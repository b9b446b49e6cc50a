#pragma once

#include <QString>

#include <exception>

class CardFrame;
class FormField;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

// What the login and register screens share: a dark grey page with one centred card, 400 wide,
// holding a title, the fields, an error line, the action button and a link; and the card's
// state, the error message and the busy flag.
class AuthCard
{
public:
    // Gives `screen` its object name, page colour and layout.
    AuthCard(QWidget *screen, const QString &objectName, const QString &title);

    FormField *addField(FormField *field);
    // The error line (light red, hidden while there is no message).
    void addErrorLine();
    // The button and, in its place while busy, a blue progress indicator. Enter in a field of
    // the card presses it; Enter on a focused button presses that button.
    QPushButton *addActionButton(const QString &text);
    QPushButton *addLink(const QString &text);

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    QString errorMessage() const;
    void setErrorMessage(const QString &message);

    // How a failed account request reads on the card: the authentication service's own message,
    // else "An unexpected error occurred".
    static QString failureMessage(const std::exception &error);

private:
    QWidget *m_screen;
    CardFrame *m_card;
    QVBoxLayout *m_layout;
    QLabel *m_error = nullptr;
    QStackedWidget *m_action = nullptr;
    bool m_busy = false;
};
