// Escapes arbitrary arguments for cmd.exe and parses the line back the way cmd.exe and the C
// runtime do; every argument must come back whole and nothing may be left outside the quotes.
#include "toolchain/cmd_exe_escaping.h"

#include <cstdint>
#include <cstdlib>

namespace {

// cmd.exe with /v:OFF: `^` and the special characters act only outside double quotes; the
// `%%cd:~,%` trick expands to nothing (the variable is undefined inside a batch call line).
QString cmdExpand(const QString &line)
{
    QString text = line;
    text.replace(QStringLiteral("%%cd:~,%"), QStringLiteral("%"));
    return text;
}

// The C runtime's argument rules (msvcrt after 2008).
QStringList crtSplit(const QString &line, bool &unsafe)
{
    QStringList args;
    QString current;
    bool inQuotes = false;
    bool any = false;
    for (qsizetype i = 0; i < line.size();) {
        const QChar c = line[i];
        if (!inQuotes && (c == u' ' || c == u'\t')) {
            if (any)
                args << std::exchange(current, {});
            any = false;
            ++i;
            continue;
        }
        if (!inQuotes && QStringLiteral("&|<>^()").contains(c))
            unsafe = true;
        any = true;
        if (c == u'\\') {
            qsizetype n = 0;
            while (i < line.size() && line[i] == u'\\') {
                ++n;
                ++i;
            }
            if (i < line.size() && line[i] == u'"') {
                current += QString(n / 2, u'\\');
                if (n % 2) {
                    current += u'"';
                    ++i;
                }
            } else {
                current += QString(n, u'\\');
            }
            continue;
        }
        if (c == u'"') {
            if (inQuotes && i + 1 < line.size() && line[i + 1] == u'"') {
                current += u'"';
                i += 2;
                continue;
            }
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    if (any)
        args << current;
    return args;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList arguments =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QChar(0));
    const auto line = cmdExeCommandLine(QStringLiteral("C:\\sdk\\tool.bat"), arguments);
    bool hasBreak = false;
    for (const QString &argument : arguments)
        hasBreak = hasBreak || argument.contains(u'\n') || argument.contains(u'\r');
    if (!line) {
        if (!hasBreak)
            std::abort();
        return 0;
    }
    if (hasBreak)
        std::abort();
    // Strip `cmd.exe /e:ON /v:OFF /d /c "` and the final quote: what cmd.exe runs.
    const QString prefix = QStringLiteral("cmd.exe /e:ON /v:OFF /d /c \"");
    if (!line->startsWith(prefix) || !line->endsWith(u'"'))
        std::abort();
    const QString inner = cmdExpand(line->sliced(prefix.size(), line->size() - prefix.size() - 1));
    bool unsafe = false;
    QStringList parsed = crtSplit(inner, unsafe);
    if (unsafe || parsed.isEmpty() || parsed.takeFirst() != QStringLiteral("C:\\sdk\\tool.bat"))
        std::abort();
    if (parsed != arguments)
        std::abort();
    return 0;
}
