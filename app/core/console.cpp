/*
 * Writes UTF-8 lines to whichever stream g_stream selects and flushes each one, so a line is out
 * before anything a child process prints next.
 */
#include "console.h"

#include <cstdio>

namespace {
ConsoleStream g_stream = ConsoleStream::StandardOutput;
}

void setConsoleStream(ConsoleStream stream)
{
    g_stream = stream;
}

FILE *consoleFile()
{
    return g_stream == ConsoleStream::StandardOutput ? stdout : stderr;
}

void consoleLine(const QString &text)
{
    FILE *out = consoleFile();
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), out);
    std::fflush(out);
}
