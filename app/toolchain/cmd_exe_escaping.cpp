#include "cmd_exe_escaping.h"

// The rules Rust's standard library adopted after CVE-2024-24576 (BatBadBut):
// - cmd.exe parses the line first: `/d` skips AutoRun, `/e:ON /v:OFF` fixes the extensions and
//   turns delayed expansion (`!`) off, `/c "..."` keeps the outer quotes for the whole line;
// - an argument is quoted when it is empty, ends with a backslash or holds a blank or one of
//   cmd's special characters, so `&|<>^()` are literal inside the quotes;
// - `"` is refused: doubled, cmd.exe keeps it, but the SDK's dart.exe splits its command line
//   with CommandLineToArgvW, which ends the quoted argument at `""`, so the rest of the argument
//   would arrive as further arguments;
// - `%` cannot be escaped inside quotes; `%%cd:~,%` expands to nothing and splits the name so
//   `%PATH%` stays literal;
// - backslashes before the closing quote are doubled (the C runtime's rule);
// - line breaks end the command in cmd.exe and are refused.
std::optional<QString> cmdExeCommandLine(const QString &script, const QStringList &arguments)
{
    static const QString special = QStringLiteral("\t &()[]{}^=;!'+,`~%|<>");
    QString line = QStringLiteral("cmd.exe /e:ON /v:OFF /d /c \"\"") + script + u'"';
    for (const QString &argument : arguments) {
        if (argument.contains(u'\r') || argument.contains(u'\n') || argument.contains(u'"'))
            return std::nullopt;
        line += u' ';
        bool quote = argument.isEmpty() || argument.endsWith(u'\\');
        for (QChar c : argument)
            quote = quote || special.contains(c);
        if (quote)
            line += u'"';
        int backslashes = 0;
        for (QChar c : argument) {
            if (c == u'\\') {
                ++backslashes;
            } else {
                if (c == u'%')
                    line += QStringLiteral("%%cd:~,");
                backslashes = 0;
            }
            line += c;
        }
        if (quote) {
            line += QString(backslashes, u'\\');
            line += u'"';
        }
    }
    line += u'"';
    return line;
}
