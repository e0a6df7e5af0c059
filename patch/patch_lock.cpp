// patch installer lock: an flock on a file in the installation folder, removed by the installer that holds it as it ends
#include "patch/patch_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace morva {

namespace {

// How often the lock file may be found replaced between its open and its lock (each time
// by an installer that ended just then) before taking the lock is given up.
constexpr int LOCK_ATTEMPTS = 16;

}  // namespace

patch_lock_result_t patch_lock_t::take(const std::string& folder)
{
    release();
    const std::string path = folder + PATCH_LOCK_NAME;
    for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "patch: cannot open the lock file %s: %s; nothing is changed\n", path.c_str(),
                         std::strerror(errno));
            return patch_lock_result_t::failed;
        }
        struct stat locked;
        if (fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            std::fprintf(stderr, "patch: the lock file %s is not a regular file; nothing is changed\n", path.c_str());
            close(fd);
            return patch_lock_result_t::failed;
        }
        int result = 0;
        do
            result = flock(fd, LOCK_EX | LOCK_NB);
        while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            close(fd);
            if (error == EWOULDBLOCK) {
                std::fprintf(stderr, "patch: another update of %s is running (%s is locked); nothing is changed\n",
                             folder.c_str(), path.c_str());
                return patch_lock_result_t::busy;
            }
            std::fprintf(stderr, "patch: cannot lock %s: %s; nothing is changed\n", path.c_str(), std::strerror(error));
            return patch_lock_result_t::failed;
        }
        // The installer that held the lock removes the file as it ends: the lock counts only
        // while the name still leads to the file that was locked.
        struct stat named;
        if (lstat(path.c_str(), &named) == 0 && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
            m_fd = fd;
            m_path = path;
            return patch_lock_result_t::held;
        }
        close(fd);
    }
    std::fprintf(stderr, "patch: cannot lock %s: the lock file keeps being replaced; nothing is changed\n",
                 path.c_str());
    return patch_lock_result_t::failed;
}

void patch_lock_t::release()
{
    if (m_fd < 0)
        return;
    // Removed while still locked, so that no other installer holds this file then.
    unlink(m_path.c_str());
    close(m_fd);
    m_fd = -1;
    m_path.clear();
}

}  // namespace morva
