#pragma once

#include <QString>

class CardFrame;
class FormField;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

// Builds the look that the login and register screens share: a dark grey page with one centred
// card, 400 wide, that holds a title, the fields, an error line, the action button and a link.
class AuthCard
{
public:
    AuthCard(QWidget *screen, const QString &title);

    FormField *addField(FormField *field);
    // Light red, hidden until it has a message.
    QLabel *addErrorLabel();
    // The button and, in its place while busy, a blue progress indicator (page 1).
    QStackedWidget *addActionButton(const QString &text, QPushButton **button);
    QPushButton *addLink(const QString &text);

private:
    CardFrame *m_card;
    QVBoxLayout *m_layout;
};
