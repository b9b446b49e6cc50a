/*
 * Turns the process's command line into the UTF-8 strings the engine takes. On Windows the system
 * splits the UTF-16 line and each part goes through toUtf8; elsewhere the bytes of argv are tested
 * with isValidUtf8. Either way an argument that fails leaves an empty string, so the later ones
 * keep their positions.
 */
#include "arguments.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    // One UTF-16 unit needs at most three bytes; a surrogate pair makes four bytes from two units.
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return {};
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i keeps
            // the low half from being read again as an unpaired one.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return {};
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool isValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        int length;
        char32_t c;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            length = 2;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4;
            c = b & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails here, before its missing bytes would be
        // read.
        if (i + size_t(length) > bytes.size())
            return false;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + size_t(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // Indexed by length: C0 80 decodes to 0 in two bytes, which is below 0x80, so it is
        // refused as overlong.
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += size_t(length);
    }
    return true;
}

std::vector<std::string> argumentsForEngine(const std::vector<std::u16string> &commandLine)
{
    std::vector<std::string> arguments;
    // Starts at 1 to skip the program path; an empty command line gives an empty list.
    for (size_t i = 1; i < commandLine.size(); ++i)
        arguments.push_back(toUtf8(commandLine[i]));
    return arguments;
}

std::vector<std::string> argumentsForEngine([[maybe_unused]] int argc, [[maybe_unused]] char **argv)
{
#ifdef _WIN32
    int count = 0;
    wchar_t **split = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!split)
        return {};
    std::vector<std::u16string> commandLine;
    for (int i = 0; i < count; ++i)
        commandLine.emplace_back(reinterpret_cast<const char16_t *>(split[i]));
    ::LocalFree(split);
    return argumentsForEngine(commandLine);
#else
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        // A null entry counts as an empty argument, since a string_view must not be built from
        // null.
        const std::string_view argument = argv[i] ? std::string_view(argv[i]) : std::string_view();
        arguments.push_back(isValidUtf8(argument) ? std::string(argument) : std::string());
    }
    return arguments;
#endif
}
