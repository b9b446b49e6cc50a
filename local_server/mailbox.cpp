/*
 * Appends each message to the mailbox file as one line of JSON, under a lock shared by all callers
 * in the process so that their lines do not mix.
 */
#include "mailbox.h"

#include "file_calls.h"

#include <mutex>

namespace Mailbox {

void deliver(const std::string &dataDir, const Json &message)
{
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const std::string path = dataDir + "/mailbox.jsonl";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string line = message.dump() + '\n';
    ssize_t written = 0;
    // write() may take only part of the line, so the loop goes on from the first unwritten byte.
    while (written < ssize_t(line.size())) {
        const ssize_t n = ::write(fd, line.data() + written, line.size() - size_t(written));
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
}

} // namespace Mailbox
