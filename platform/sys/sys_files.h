// platform native files: regular files by handle, folders, listings and renames
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// An open regular file; it holds the operating system's descriptor and nothing else.
struct sys_file_t;
// An open folder listing.
struct sys_dir_t;

// Entry kinds as the engine counts them: 0 none or unknown, 1 file, 2 folder.
enum : uint32_t { sys_entry_none = 0, sys_entry_file = 1, sys_entry_dir = 2 };

struct sys_file_stat_t {
    uint64_t time;  // last write, in 100-nanosecond units since 1 January 1601
    uint64_t size;  // bytes
    uint32_t type;  // sys_entry_*
};

// Opening never blocks and refuses anything that is not a regular file (folders,
// FIFOs, devices, sockets); such a refusal leaves the object untouched.
// Existing file, read access.
sys_file_t* sys_file_open_read(const char* path);
// Creates the file or truncates it; read and write access.
sys_file_t* sys_file_create(const char* path);
// Opens the file, creating it when missing, keeping its content; read and write access.
// A link at the path is refused, not followed: what is added to a file (a report line)
// never lands in the file it points to, nor makes the file a dangling one names.
sys_file_t* sys_file_open_append(const char* path);
// Creates a file that does not exist yet, read and write access, never through a link:
// null when anything (a file, a folder, a link, even a dangling one) stands at the path.
sys_file_t* sys_file_create_new(const char* path);
// Fills out with count letters and digits from the system's random source, for names
// no one can guess ahead (out gets no terminator).
void sys_random_name(char* out, size_t count);
// Closes the file; false when the system reports that the close failed (data written
// before may not have reached the storage). Null is ignored and true.
bool sys_file_close(sys_file_t* file);

// Reads or writes exactly count bytes at an absolute position; false otherwise.
bool sys_file_read_at(sys_file_t* file, void* buffer, uint32_t count, uint64_t position);
bool sys_file_write_at(sys_file_t* file, const void* buffer, uint32_t count, uint64_t position);
// Stat of an open file; out may be null.
bool sys_file_stat(sys_file_t* file, sys_file_stat_t* out);
// Waits until the file's written data has reached the storage; false when it may not have.
bool sys_file_sync(sys_file_t* file);

// Stat of a path (links followed); out may be null.
bool sys_path_stat(const char* path, sys_file_stat_t* out);
bool sys_file_delete(const char* path);
// Renames a regular file; an existing target is replaced in one step and its permission
// bits pass to the renamed file. A link standing at the target is replaced itself, what
// it points to is left alone; a folder or other non-file there refuses the rename. The
// folder of the target is flushed afterwards, so the new name survives a power cut.
bool sys_file_rename(const char* from, const char* to);
// True when the folder was made or something of that name already exists.
bool sys_dir_make(const char* path);
bool sys_dir_remove(const char* path);

// Lists a folder ("" is the working folder); entries come in the system's order,
// "." and ".." included. Null when the folder cannot be listed.
sys_dir_t* sys_dir_open(const char* path);
// The next entry's bare name (valid until the next call) and kind; false at the end. A
// symbolic link has the kind of what it points to, and link (when given) tells it apart.
bool sys_dir_next(sys_dir_t* dir, const char** name, uint32_t* type, bool* link = nullptr);
void sys_dir_close(sys_dir_t* dir);

}  // namespace plat
