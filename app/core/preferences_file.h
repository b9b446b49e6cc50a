#pragma once

#include "platform.h"

#include <QString>

// The preferences store as one JSON object in a file readable by its owner only. Every change
// rewrites the file atomically; a file that cannot be read counts as empty.
class PreferencesFile : public PreferencesStore
{
public:
    explicit PreferencesFile(QString path);

    // The user's configuration folder + "quelvo/preferences.json".
    static QString defaultPath();

    std::optional<QString> value(const QString &key) override;
    void setValue(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    QString m_path;
};
