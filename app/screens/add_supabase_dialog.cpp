/*
 * Asks for a Supabase URL and an anon key and hands both to whoever listens for addRequested.
 * Nothing is stored or sent from here: Add closes the dialog and then emits the two texts just as
 * typed, possibly empty, while Cancel only rejects.
 */
#include "screens/add_supabase_dialog.h"

#include "screens/screen_style.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A caption over a line edit; the caption is also the field's accessible name.
QLineEdit *addCaptionedField(QVBoxLayout *body, const QString &caption)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(ScreenStyle::plainLabel(
        caption, QStringLiteral("color: rgba(255,255,255,220); font-size: 14px;")));
    auto *field = new QLineEdit;
    field->setAccessibleName(caption);
    field->setMinimumWidth(320);
    field->setStyleSheet(ScreenStyle::lineEdit(6, QStringLiteral("8px 10px"), 15));
    column->addWidget(field);
    // Nesting the column in the body's layout also gives the label and the field their parent
    // widget, so neither needs deleting by hand.
    body->addLayout(column);
    return field;
}

} // namespace

AddSupabaseDialog::AddSupabaseDialog(QWidget *parent)
    : ScreenDialog(titleText(), Closing::ButtonsOnly, parent)
{
    setObjectName(QStringLiteral("addSupabaseDialog"));
    m_url = addCaptionedField(body(), QStringLiteral("Supabase URL"));
    m_anonKey = addCaptionedField(body(), QStringLiteral("Anon Key"));
    connect(addButton(QStringLiteral("Cancel"), ButtonStyle::Text), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(addButton(QStringLiteral("Add"), ButtonStyle::Green), &QPushButton::clicked, this,
            [this] {
                // Copied before accept(), so the emitted values do not depend on the fields once
                // the dialog has closed.
                const QString url = m_url->text();
                const QString anonKey = m_anonKey->text();
                // Closed first: the work that follows covers the screen beneath, not this dialog.
                accept();
                emit addRequested(url, anonKey);
            });
    setInitialFocus(m_url);
}

AddSupabaseDialog *AddSupabaseDialog::showOver(QWidget *context)
{
    // Built without a parent, as openOver receives the context instead. The returned pointer lets
    // the caller connect to addRequested.
    auto *dialog = new AddSupabaseDialog;
    dialog->openOver(context);
    return dialog;
}
