/*
 * Keeps string preferences in one JSON object on disk and holds nothing in memory but the path. A
 * lookup loads the whole file; a change loads it, edits the object and writes it back, so the
 * other members of a readable file are carried over.
 */
#include "preferences_file.h"

#include "errors.h"
#include "files.h"
#include "json.h"
#include "user_folders.h"

namespace {

// A missing file, text that is not JSON and a top-level value that is not an object all give an
// empty object.
Json load(const QString &path)
{
    try {
        auto bytes = readFileBytes(path);
        auto json = parseJson(bytes);
        if (json && json->is_object())
            return *json;
    } catch (const Error &) {
    }
    return Json::object();
}

void store(const QString &path, const Json &values)
{
    writeFileAtomically(path, compactJson(values), /*ownerOnly=*/true);
}

} // namespace

PreferencesFile::PreferencesFile(QString path) : m_path(std::move(path)) {}

QString PreferencesFile::defaultPath()
{
    return UserFolders::config() + QStringLiteral("/quelvo/preferences.json");
}

std::optional<QString> PreferencesFile::value(const QString &key)
{
    return stringMember(load(m_path), key.toUtf8().constData());
}

void PreferencesFile::setValue(const QString &key, const QString &value)
{
    Json values = load(m_path);
    values[key.toStdString()] = value.toStdString();
    store(m_path, values);
}

void PreferencesFile::remove(const QString &key)
{
    Json values = load(m_path);
    // erase() returns how many members went, so removing an absent key writes nothing and creates
    // no file.
    if (values.erase(key.toStdString()) > 0)
        store(m_path, values);
}
