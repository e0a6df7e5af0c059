// platform native files: an exclusive lock on a file, held until it is let go or the program ends
#pragma once

namespace plat {

// A held lock; it holds the operating system's descriptor of the locked file.
struct sys_lock_t;

enum class sys_lock_result_t { held, busy, failed };

// Takes an exclusive lock (flock) on the file at the path without waiting, making the file
// when missing, never through a link. held: *out is the lock. busy: another program (or
// another lock of this one) holds it. failed: the file cannot be made or locked, or is no
// regular file. The system lets the lock go when the program ends, however it ends.
sys_lock_result_t sys_lock_take(const char* path, sys_lock_t** out);
// Removes the file while still holding it, then lets the lock go; null does nothing.
void sys_lock_release(sys_lock_t* lock);

}  // namespace plat
