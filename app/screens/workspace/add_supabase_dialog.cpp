/*
 * Asks for two texts in captioned fields and emits addRequested() with them when "Add" is clicked
 * or Enter presses it. Cancel and Escape close the dialog without the signal.
 */
#include "screens/workspace/add_supabase_dialog.h"

#include "screens/workspace/captioned_field.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AddSupabaseDialog::AddSupabaseDialog(QWidget *parent)
    : ScreenDialog(titleText(), Closing::ButtonsOnly, parent)
{
    setObjectName(QStringLiteral("addSupabaseDialog"));
    m_url = addCaptionedField(body(), QStringLiteral("Supabase URL"));
    m_anonKey = addCaptionedField(body(), QStringLiteral("Anon Key"));
    connect(addButton(QStringLiteral("Cancel"), ButtonStyle::Text), &QPushButton::clicked, this,
            &QDialog::reject);
    QPushButton *add = addButton(QStringLiteral("Add"), ButtonStyle::Green);
    setEnterButton(add);
    connect(add, &QPushButton::clicked, this, [this] {
        // Both texts are copied out before accept(), so the signal does not depend on the fields
        // once the dialog has closed.
        const QString url = m_url->text();
        const QString anonKey = m_anonKey->text();
        // Closed first: the work that follows covers the screen beneath, not this dialog.
        accept();
        Q_EMIT addRequested(url, anonKey);
    });
    setInitialFocus(m_url);
}

AddSupabaseDialog *AddSupabaseDialog::showOver(QWidget *context)
{
    // The pointer comes back before the user can press anything, which gives the caller time to
    // connect to addRequested().
    auto *dialog = new AddSupabaseDialog;
    dialog->openOver(context);
    return dialog;
}
