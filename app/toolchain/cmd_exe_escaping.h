#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The command line that starts a batch file through cmd.exe with every argument arriving as
// exactly one argument. No value when an argument holds a line break (cmd.exe ends the command
// there and nothing can escape it) or a double quote (which no quoting carries through both
// cmd.exe and the SDK's own parsing of its command line).
std::optional<QString> cmdExeCommandLine(const QString &script, const QStringList &arguments);
