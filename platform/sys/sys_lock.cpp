// platform native files: an exclusive lock on a file, held until it is let go or the program ends
#include "platform/sys/sys_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

namespace plat {

struct sys_lock_t {
    int fd;
    char path[PATH_MAX];
};

namespace {

// How often the file may be found replaced between its open and its lock (each time by a
// holder that let it go just then) before taking the lock is given up.
constexpr int LOCK_ATTEMPTS = 16;

}  // namespace

sys_lock_result_t sys_lock_take(const char* path, sys_lock_t** out)
{
    if (!out)
        return sys_lock_result_t::failed;
    *out = nullptr;
    if (!path || !*path || std::strlen(path) >= PATH_MAX)
        return sys_lock_result_t::failed;
    for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
        int fd;
        do
            fd = ::open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return sys_lock_result_t::failed;
        struct stat locked;
        if (fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            ::close(fd);
            return sys_lock_result_t::failed;
        }
        int result;
        do
            result = flock(fd, LOCK_EX | LOCK_NB);
        while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            ::close(fd);
            return error == EWOULDBLOCK ? sys_lock_result_t::busy : sys_lock_result_t::failed;
        }
        // A holder removes the file as it lets go: the lock counts only while the name
        // still leads to the file that was locked.
        struct stat named;
        if (lstat(path, &named) == 0 && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
            sys_lock_t* lock = new (std::nothrow) sys_lock_t;
            if (!lock) {
                ::close(fd);
                return sys_lock_result_t::failed;
            }
            lock->fd = fd;
            std::memcpy(lock->path, path, std::strlen(path) + 1);
            *out = lock;
            return sys_lock_result_t::held;
        }
        ::close(fd);
    }
    return sys_lock_result_t::failed;
}

void sys_lock_release(sys_lock_t* lock)
{
    if (!lock)
        return;
    // Removed while still held, so that no one else holds this file then.
    ::unlink(lock->path);
    ::close(lock->fd);
    delete lock;
}

}  // namespace plat
