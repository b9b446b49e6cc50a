// The JSON form of whatever record the parser returns: valid JSON, the same text as the JSON
// library writes, and read back equal.

#include "ai/response_parser.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks which optional members the record carries.
    if (size == 0)
        return 0;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    GeneratedCode record = ResponseParser::parse(text);
    if (data[0] & 1)
        record.dependencies.reset();
    if (data[0] & 2) {
        // Whole characters only: a lone surrogate half has no UTF-8 form to read back.
        QString status = text.left(16);
        if (!status.isEmpty() && status.back().isHighSurrogate())
            status.chop(1);
        record.status = status;
    }
    if (data[0] & 4)
        record.instruction = text;
    if (data[0] & 8)
        record.files.append(GeneratedFile{text, text});

    const QByteArray json = record.toJsonText().toUtf8();
    if (json != compactJson(record.toJson()))
        std::abort();
    const auto parsed = parseJson(json);
    if (!parsed || GeneratedCode::fromJson(*parsed) != record)
        std::abort();
    return 0;
}
