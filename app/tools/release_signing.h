#pragma once

#include "core/command_result.h"

#include <QString>

// The fixed parts of an upload key made for release signing.
namespace ReleaseSigning {

extern const QString distinguishedName;

// key.properties: store and key password, alias, and the keystore's file name.
QString keyPropertiesText(const QString &alias, const QString &password);

// A value as java.util.Properties.load(InputStream) reads it back unchanged: that reader
// decodes ISO 8859-1, drops leading blanks and takes backslashes as escapes. Plain ASCII
// stays as it is.
QString propertiesValue(const QString &value);

// What the child wrote, with every occurrence of the secret replaced by the command runner's
// mask: the child's words are the one text we cannot mask by position.
void maskInOutput(CommandResult &result, const QString &secret);

} // namespace ReleaseSigning
