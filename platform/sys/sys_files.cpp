// platform native files on POSIX: descriptors, positioned transfers, stat, folders
#include "platform/sys/sys_files.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>

namespace plat {

struct sys_file_t {
    int fd;
};

struct sys_dir_t {
    DIR* dir;
};

namespace {

// Seconds between 1 January 1601 and 1 January 1970.
constexpr uint64_t file_time_epoch_offset = 11644473600ull;

// Last-write time of a stat in 100 ns units since 1601; 0 before 1970.
uint64_t file_time_of(const struct stat& st)
{
    if (st.st_mtim.tv_sec < 0)
        return 0;
    return (static_cast<uint64_t>(st.st_mtim.tv_sec) + file_time_epoch_offset) * 10000000ull +
           static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100u;
}

uint32_t entry_type_of(mode_t mode)
{
    if (S_ISDIR(mode))
        return sys_entry_dir;
    if (S_ISREG(mode))
        return sys_entry_file;
    return sys_entry_none;
}

void fill_stat(const struct stat& st, sys_file_stat_t* out)
{
    if (!out)
        return;
    out->time = file_time_of(st);
    out->size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    out->type = entry_type_of(st.st_mode);
}

// Opens without blocking (a FIFO with no writer would otherwise hang the open), then
// keeps the descriptor only when it names a regular file. Truncation, when asked,
// happens after that check so that nothing else is ever touched.
sys_file_t* open_regular(const char* path, int flags, bool truncate)
{
    if (!path || !*path)
        return nullptr;
    int fd;
    do {
        fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (truncate && ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return nullptr;
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0)
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return new sys_file_t{fd};
}

}  // namespace

sys_file_t* sys_file_open_read(const char* path)
{
    return open_regular(path, O_RDONLY, false);
}

sys_file_t* sys_file_create(const char* path)
{
    return open_regular(path, O_RDWR | O_CREAT, true);
}

sys_file_t* sys_file_open_append(const char* path)
{
    // No O_APPEND: writes go where the caller positions them.
    return open_regular(path, O_RDWR | O_CREAT | O_NOFOLLOW, false);
}

sys_file_t* sys_file_create_new(const char* path)
{
    if (!path || !*path)
        return nullptr;
    // With O_CREAT and O_EXCL together the name must be free: a link there, even one
    // pointing nowhere, fails the open instead of being followed.
    int fd;
    do {
        fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? nullptr : new sys_file_t{fd};
}

void sys_random_name(char* out, size_t count)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<uint64_t> calls{0};
    unsigned char bytes[64];
    while (count > 0) {
        const size_t piece = count < sizeof bytes ? count : sizeof bytes;
        ssize_t got = getrandom(bytes, piece, GRND_NONBLOCK);
        if (got != static_cast<ssize_t>(piece)) {
            // No random source yet (early boot): a mix of the clock, the process and a
            // counter still gives names that differ from call to call.
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                           (static_cast<uint64_t>(getpid()) << 17) ^ calls.fetch_add(1) * 0x9E3779B97F4A7C15ull;
            for (size_t i = 0; i < piece; ++i) {
                mix ^= mix >> 33;
                mix *= 0xFF51AFD7ED558CCDull;
                bytes[i] = static_cast<unsigned char>(mix >> 56);
            }
        }
        for (size_t i = 0; i < piece; ++i)
            out[i] = letters[bytes[i] % (sizeof letters - 1)];
        out += piece;
        count -= piece;
    }
}

bool sys_file_close(sys_file_t* file)
{
    if (!file)
        return true;
    // The descriptor is gone whatever close answers; it is never closed twice.
    const bool ok = ::close(file->fd) == 0;
    delete file;
    return ok;
}

bool sys_file_read_at(sys_file_t* file, void* buffer, uint32_t count, uint64_t position)
{
    if (!file || (count && !buffer) || position > static_cast<uint64_t>(INT64_MAX))
        return false;
    char* p = static_cast<char*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = pread(file->fd, p + done, count - done, static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;  // error, or the end came first
        done += static_cast<uint32_t>(n);
    }
    return true;
}

bool sys_file_write_at(sys_file_t* file, const void* buffer, uint32_t count, uint64_t position)
{
    if (!file || (count && !buffer) || position > static_cast<uint64_t>(INT64_MAX))
        return false;
    const char* p = static_cast<const char*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = pwrite(file->fd, p + done, count - done, static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<uint32_t>(n);
    }
    return true;
}

bool sys_file_stat(sys_file_t* file, sys_file_stat_t* out)
{
    struct stat st;
    if (!file || fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    fill_stat(st, out);
    return true;
}

bool sys_file_sync(sys_file_t* file)
{
    if (!file)
        return false;
    int result;
    do {
        result = fsync(file->fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool sys_path_stat(const char* path, sys_file_stat_t* out)
{
    struct stat st;
    if (!path || stat(*path ? path : ".", &st) != 0)
        return false;
    fill_stat(st, out);
    return true;
}

bool sys_file_delete(const char* path)
{
    return path && *path && unlink(path) == 0;
}

bool sys_file_rename(const char* from, const char* to)
{
    if (!from || !to || !*from || !*to)
        return false;
    struct stat src;
    if (lstat(from, &src) != 0 || !S_ISREG(src.st_mode))
        return false;
    struct stat dst;
    if (lstat(to, &dst) == 0 && !S_ISLNK(dst.st_mode)) {
        if (!S_ISREG(dst.st_mode))
            return false;
        // The replacement keeps the permission bits of the file it replaces.
        if ((src.st_mode & 07777) != (dst.st_mode & 07777) && chmod(from, dst.st_mode & 07777) != 0)
            return false;
    }
    if (::rename(from, to) != 0)
        return false;
    // The new name is written into the folder's own data: flush it too. Some file
    // systems cannot flush a folder; the rename has happened all the same.
    const char* slash = std::strrchr(to, '/');
    char folder[4096];
    if (!slash) {
        std::strcpy(folder, ".");
    } else if (slash == to) {
        std::strcpy(folder, "/");
    } else if (static_cast<size_t>(slash - to) < sizeof folder) {
        std::memcpy(folder, to, static_cast<size_t>(slash - to));
        folder[slash - to] = 0;
    } else {
        return true;
    }
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
    return true;
}

bool sys_dir_make(const char* path)
{
    if (!path || !*path)
        return false;
    return ::mkdir(path, 0777) == 0 || errno == EEXIST;
}

bool sys_dir_remove(const char* path)
{
    return path && *path && ::rmdir(path) == 0;
}

sys_dir_t* sys_dir_open(const char* path)
{
    if (!path)
        return nullptr;
    DIR* d = opendir(*path ? path : ".");
    if (!d)
        return nullptr;
    return new sys_dir_t{d};
}

bool sys_dir_next(sys_dir_t* dir, const char** name, uint32_t* type, bool* link)
{
    if (!dir)
        return false;
    errno = 0;
    struct dirent* e = readdir(dir->dir);
    if (!e)
        return false;
    uint32_t t = sys_entry_none;
    bool linked = e->d_type == DT_LNK;
    switch (e->d_type) {
    case DT_DIR:
        t = sys_entry_dir;
        break;
    case DT_REG:
        t = sys_entry_file;
        break;
    case DT_LNK:
    case DT_UNKNOWN: {
        // Links count as what they point to; some file systems give no kind at all.
        struct stat st;
        if (fstatat(dirfd(dir->dir), e->d_name, &st, 0) == 0)
            t = entry_type_of(st.st_mode);
        if (e->d_type == DT_UNKNOWN && fstatat(dirfd(dir->dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            linked = S_ISLNK(st.st_mode);
        break;
    }
    default:
        break;
    }
    if (name)
        *name = e->d_name;
    if (type)
        *type = t;
    if (link)
        *link = linked;
    return true;
}

void sys_dir_close(sys_dir_t* dir)
{
    if (!dir)
        return;
    closedir(dir->dir);
    delete dir;
}

}  // namespace plat
