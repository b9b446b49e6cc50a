#pragma once

#include "backend/session.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class PreferencesStore;
class QLockFile;

// The saved sign-in, in the preferences store under one key per backend. The program and every
// command of the command-line front end share it: a refresh token is good for one use, so the
// one that renews the session saves the new one, and the others take it from here.
class SessionStore
{
public:
    explicit SessionStore(QString key);

    // "sb-" + first label of the backend's host + "-auth-token".
    static QString keyFor(const QString &baseUrl);

    const QString &key() const { return m_key; }
    // The registered store; null (and said once) when there is none.
    PreferencesStore *preferences();

    struct Saved
    {
        std::optional<Session> session;
        bool unreadable = false; // something is saved, but not a session
    };
    Saved load(qint64 nowSeconds);
    void save(const Session &session);
    void remove();
    // Removes the saved session only while it is still `session`: another process may have saved
    // a newer one, which is not this one's to end.
    void removeIfSaved(const Session &session);

    // Held while a session is renewed, so that two processes never spend the same refresh token.
    // A lock that cannot be had within `patience` (a process stuck while holding it) gives no
    // value; a lock whose holder died is taken over.
    QCoro::Task<std::unique_ptr<QLockFile>>
    lockForRefresh(std::chrono::milliseconds patience = std::chrono::seconds(15)) const;

private:
    QString lockPath() const;

    QString m_key;
    bool m_warnedNoPreferences = false;
};
