// The stand-in SDK on Windows under Wine: flutter.bat and dart.bat hand their arguments, as cmd.exe
// parsed them, to this program, which asks the test machine's sdk_runner (loopback TCP, port in
// QUELVO_SDK_BRIDGE_PORT) to run the bash stand-in and relays its output and exit code. Wine starts
// a Linux program without waiting for it or passing its exit code back, hence the detour.
//
// Request: u32 count, then count strings (working directory, tool, arguments..., then
// "NAME=VALUE" environment entries after an empty string); each string a u32 length and UTF-8.
// Answer: frames of one byte ('o' output, 'e' error, 'x' exit code as text), a u32 length, data.
// Windows' headers in the order they need.
#include <winsock2.h>

#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string utf8(const wchar_t *text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

void putU32(std::string &out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xff));
}

bool readAll(SOCKET s, char *data, int size)
{
    while (size > 0) {
        const int got = recv(s, data, size, 0);
        if (got <= 0)
            return false;
        data += got;
        size -= got;
    }
    return true;
}

int fail(const char *what)
{
    std::fprintf(stderr, "sdk_bridge: %s\n", what);
    return 127;
}

} // namespace

int main()
{
    const char *port = std::getenv("QUELVO_SDK_BRIDGE_PORT");
    if (!port)
        return fail("QUELVO_SDK_BRIDGE_PORT is not set");
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2)
        return fail("usage: sdk_bridge TOOL ARGUMENTS...");

    std::vector<std::string> strings;
    wchar_t cwd[MAX_PATH * 4];
    GetCurrentDirectoryW(MAX_PATH * 4, cwd);
    strings.push_back(utf8(cwd));
    for (int i = 1; i < argc; ++i)
        strings.push_back(utf8(argv[i]));
    strings.emplace_back();
    wchar_t *environment = GetEnvironmentStringsW();
    for (const wchar_t *entry = environment; *entry; entry += wcslen(entry) + 1)
        strings.push_back(utf8(entry));
    FreeEnvironmentStringsW(environment);

    std::string request;
    putU32(request, uint32_t(strings.size()));
    for (const std::string &s : strings) {
        putU32(request, uint32_t(s.size()));
        request += s;
    }

    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
        return fail("no sockets");
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(std::atoi(port)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s == INVALID_SOCKET ||
        connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return fail("the sdk_runner does not answer");
    if (send(s, request.data(), int(request.size()), 0) != int(request.size()))
        return fail("the request could not be sent");

    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    for (;;) {
        char header[5];
        if (!readAll(s, header, 5))
            return fail("the sdk_runner went away");
        const uint32_t size = uint32_t(uint8_t(header[1])) << 24 |
                              uint32_t(uint8_t(header[2])) << 16 |
                              uint32_t(uint8_t(header[3])) << 8 | uint32_t(uint8_t(header[4]));
        std::string data(size, '\0');
        if (size > 0 && !readAll(s, data.data(), int(size)))
            return fail("the sdk_runner went away");
        if (header[0] == 'x')
            return std::atoi(data.c_str());
        DWORD written = 0;
        WriteFile(header[0] == 'e' ? err : out, data.data(), DWORD(size), &written, nullptr);
    }
}
