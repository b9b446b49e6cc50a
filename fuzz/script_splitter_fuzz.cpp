// Any script line splits into words or fails with FormatError, and a line whose words hold no
// quotes or blanks reads back as the same words.
#include "core/errors.h"
#include "toolchain/command_runner.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const QStringList words = CommandRunner::splitWords(line);
        QStringList plain;
        for (const QString &word : words) {
            if (word.isEmpty() || word.contains(u' ') || word.contains(u'\t') ||
                word.contains(u'"') || word.contains(u'\''))
                return 0;
            plain << word;
        }
        if (CommandRunner::splitWords(plain.join(u' ')) != words)
            std::abort();
    } catch (const FormatError &) {
    }
    return 0;
}
