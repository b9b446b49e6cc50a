#pragma once

// The POSIX file calls the server makes, on Windows as MinGW spells them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>
// No inheritance of the handle, binary mode; the folder under the user's profile already keeps
// other users out, so there are no permission bits to repair.
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
inline int fsync(int fd)
{
    return _commit(fd);
}
inline int fchmod(int, int)
{
    return 0;
}
#endif
