#pragma once

#include <QString>

#include <cstdio>

// The debug console: one line per call. The program writes to standard output; the CLI turns
// it to standard error so that its own output stays clean.
void consoleLine(const QString &text);

enum class ConsoleStream { StandardOutput, StandardError };
void setConsoleStream(ConsoleStream stream);

// The stream the debug console writes to (child processes' echo and output go there too).
FILE *consoleFile();
