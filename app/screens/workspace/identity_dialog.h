#pragma once

#include "screens/widgets/screen_dialog.h"
#include "tools/project_tools.h"

class QLineEdit;

// One of the app's identity texts: "Change App Name" (taken as typed, spaces and all, the field
// empty on every opening) or "Change Package Name" (trimmed, the field holding the project's
// current id where it could be read). One unlabelled field; "Update" does nothing while the text
// it takes is empty.
class IdentityDialog : public ScreenDialog
{
    Q_OBJECT
public:
    static IdentityDialog *appName(QWidget *parent = nullptr);
    static IdentityDialog *packageName(const QString &currentId = {}, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }

Q_SIGNALS:
    void updateRequested(const QString &value);

private:
    // `valuesOf` makes the tool's values of the text, which the tool's own check judges.
    IdentityDialog(const QString &title, const QString &hint, bool trimmed,
                   ProjectToolValues (*valuesOf)(const QString &), QWidget *parent);

    QLineEdit *m_field;
};
