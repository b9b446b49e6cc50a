#pragma once

#include "screens/widgets/screen_dialog.h"

class QLineEdit;

// "Add Supabase": the project's Supabase URL and anon key, both empty at first. "Add" closes it
// and hands on the two texts as typed; whoever adds the backend trims them.
class AddSupabaseDialog : public ScreenDialog
{
    Q_OBJECT
public:
    static QString titleText() { return QStringLiteral("Add Supabase"); }

    explicit AddSupabaseDialog(QWidget *parent = nullptr);

    // Opens the dialog over the window that `context` is in.
    static AddSupabaseDialog *showOver(QWidget *context);

    QLineEdit *urlField() const { return m_url; }
    QLineEdit *anonKeyField() const { return m_anonKey; }

Q_SIGNALS:
    void addRequested(const QString &url, const QString &anonKey);

private:
    QLineEdit *m_url;
    QLineEdit *m_anonKey;
};
