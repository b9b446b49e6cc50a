#pragma once

#include <QString>

class QLineEdit;
class QVBoxLayout;

// A one-line field of a dialog, with its caption above it when there is one; the caption (or
// else the hint) is the field's accessible name.
QLineEdit *addCaptionedField(QVBoxLayout *body, const QString &caption, const QString &hint = {});

// Shows every typed character as "•", whatever the platform's style would use.
void maskField(QLineEdit *field);
