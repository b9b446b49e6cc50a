/*
 * Gives servers that share a path one secret, letting the file system decide who makes it. An
 * exclusive create picks one winner, which writes and returns a new token; the others read that
 * file, retrying until its content is long enough.
 */
#include "secret_file.h"

#include "file_calls.h"
#include "secure_random.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

std::string readAll(int fd)
{
    std::string text;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    // The stored line ends in a newline that the creator does not return, so it must go for both
    // sides to hold the same secret.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

std::string readOrCreateSecret(const std::string &path)
{
    // Fifty rounds with 20 ms pauses give the writer about one second.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const std::string secret = SecureRandom::token(48);
            const std::string line = secret + '\n';
            const bool ok =
                ::write(fd, line.data(), line.size()) == ssize_t(line.size()) && ::fsync(fd) == 0;
            ::close(fd);
            if (!ok)
                throw std::runtime_error("cannot write " + path);
            return secret;
        }
        if (errno != EEXIST)
            throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
        const int existing = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (existing < 0)
            throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
        ::fchmod(existing, 0600);
        const std::string secret = readAll(existing);
        ::close(existing);
        // A finished file holds 64 characters (48 bytes in base64url), so fewer than 32 is treated
        // as not yet written.
        if (secret.size() >= 32)
            return secret;
        // Another server is writing it right now.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error(path + " holds no usable secret");
}
