#pragma once

#include <QWidget>

class QStackedLayout;

// The first screen: the login screen while nobody is signed in, the home screen while somebody
// is. It follows the backend client's authentication events for as long as it exists.
class AuthGate : public QWidget
{
    Q_OBJECT
public:
    explicit AuthGate(QWidget *parent = nullptr);

    bool signedIn() const { return m_signedIn; }
    // The screen shown now (a LoginScreen or a HomeScreen).
    QWidget *currentScreen() const { return m_current; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Reads the client's current session (never the event) and shows the matching screen.
    void followSession();
    void scheduleFollow();

    bool m_signedIn = false;
    bool m_followPending = false;
    bool m_followWhenShown = false;
    QWidget *m_current = nullptr;
    QStackedLayout *m_layout;
};
