// patch installer lock: one installer at a time on an installation
#pragma once

#include <string>

namespace morva {

// The lock file's name in the installation folder.
constexpr const char* PATCH_LOCK_NAME = "patch.lock";

enum class patch_lock_result_t { held, busy, failed };

// An exclusive lock (flock) on the installation, held from before the look for an
// interrupted update until the installer ends, so that a second installer can neither
// sweep the files the first is staging nor replace them. Released when destroyed.
class patch_lock_t {
public:
    patch_lock_t() = default;
    ~patch_lock_t() { release(); }
    patch_lock_t(const patch_lock_t&) = delete;
    patch_lock_t& operator=(const patch_lock_t&) = delete;

    // Takes the lock of the installation folder without waiting; the lock file is made when
    // missing, never through a link. busy (reported): another installer holds it. failed
    // (reported): the lock file cannot be made or locked, or is no regular file.
    patch_lock_result_t take(const std::string& folder);
    // Removes the lock file and lets the lock go; nothing when it is not held.
    void release();

private:
    int m_fd = -1;
    std::string m_path;
};

}  // namespace morva
