// The parser on arbitrary text: it never fails, always returns a file, and its record
// serialises to JSON that reads back equal.

#include "ai/response_parser.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The parser's console lines would drown the fuzzer's own output.
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString answer = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const GeneratedCode record = ResponseParser::parse(answer);
    if (record.files.isEmpty() || !record.dependencies)
        std::abort();
    for (const GeneratedFile &file : record.files) {
        if (file.code.isEmpty() || file.filename.contains(u'\n'))
            std::abort();
    }
    for (const QString &name : *record.dependencies) {
        if (name.isEmpty() || name.contains(u','))
            std::abort();
    }
    const auto json = parseJson(record.toJsonText().toUtf8());
    if (!json || GeneratedCode::fromJson(*json) != record)
        std::abort();
    return 0;
}
