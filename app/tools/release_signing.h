#pragma once

#include "core/command_result.h"
#include "toolchain/project_folder.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// Signs a project's Android release builds with an upload key of the user's own: a keystore made
// with the JDK's keytool, the build's key.properties, and the signing blocks in the app module's
// build script (build.gradle, or build.gradle.kts where it is the only one).
// The password never appears in the report or a failure. The operation copies the folder before
// its first suspension, so the object may go while it runs.
class ReleaseSigning
{
public:
    explicit ReleaseSigning(ProjectFolder folder) : m_folder(std::move(folder)) {}

    // The report lists the three files and whether each is in place. An earlier keystore and
    // key.properties are moved aside (the report says where) and put back when a later step
    // fails. A project whose release builds already sign with a configuration of their own is
    // refused unless `replaceSigning`.
    QCoro::Task<QString> generateKeystore(QString alias, QString password,
                                          bool replaceSigning = false) const;
    // "This project already signs its release builds with the signing config 'X' from F" when
    // the release build type names a configuration other than debug that does not read the
    // key.properties this tool writes; none otherwise.
    static std::optional<QString> existingSigning(const QString &folder);
    // Why keytool would refuse these, before it runs; none when it takes them.
    static std::optional<QString> credentialsProblem(const QString &alias, const QString &password);
    // keytool refuses a shorter password ("Key password must be at least 6 characters").
    static constexpr int minimumPasswordLength = 6;

    // The fixed owner of the upload key.
    static const QString distinguishedName;

    // key.properties: store and key password, alias, and the keystore's file name.
    static QString keyPropertiesText(const QString &alias, const QString &password);

    // A value as java.util.Properties.load(InputStream) reads it back unchanged: that reader
    // decodes ISO 8859-1, drops leading blanks and takes backslashes as escapes. Plain ASCII
    // stays as it is.
    static QString propertiesValue(const QString &value);

    // What the child wrote, with every occurrence of the secret replaced by the command runner's
    // mask: the child's words are the one text we cannot mask by position.
    static void maskInOutput(CommandResult &result, const QString &secret);

private:
    ProjectFolder m_folder;
};
