#pragma once

#include <QString>

// The debug console: one line per call. The program writes to standard output; the CLI turns
// it to standard error so that its own output stays clean.
void consoleLine(const QString &text);

enum class ConsoleStream { StandardOutput, StandardError };
void setConsoleStream(ConsoleStream stream);
