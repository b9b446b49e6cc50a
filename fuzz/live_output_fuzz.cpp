// The busy layer's last lines do not depend on how the child's output was cut into pieces, never
// exceed their count, and, for plain lines, are the last lines of the whole text.
#include "workspace/live_output.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte sets the piece length, so every cut position gets tried.
    const qsizetype piece = qsizetype(data[0] % 17) + 1;
    const QByteArrayView text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    LiveOutput whole;
    whole.start();
    whole.append(text);
    LiveOutput cut;
    cut.start();
    for (qsizetype at = 0; at < text.size(); at += piece)
        cut.append(text.sliced(at, std::min(piece, text.size() - at)));

    const QStringList lines = whole.lines();
    if (lines != cut.lines() || lines.size() > LiveOutput::shownLines)
        std::abort();

    if (text.contains('\r'))
        return 0;
    QList<QByteArray> expected = text.toByteArray().split('\n');
    if (!expected.isEmpty() && expected.last().isEmpty())
        expected.removeLast();
    for (const QByteArray &line : expected) {
        if (line.size() >= 4096)
            return 0;
    }
    const qsizetype first = std::max<qsizetype>(0, expected.size() - LiveOutput::shownLines);
    QStringList plain;
    for (qsizetype i = first; i < expected.size(); ++i)
        plain << QString::fromUtf8(expected[i]);
    if (plain != lines)
        std::abort();
    return 0;
}
