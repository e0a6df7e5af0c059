// converting device: runs the resource converter for out-of-date resources on access
#pragma once

#include "mvcore/mvutils/ufs/fs_device.h"

namespace morva {

// Told just before (starting true) and just after the converter runs for a path.
class cvfs_callback_t {
public:
    virtual ~cvfs_callback_t() {}
    virtual void notify(const string& path, bool starting) = 0;
};

// Mounted above the converted resources in development set-ups. Opening or stat'ing a
// path whose converted resource is missing or older than its sources runs the converter
// "tools/resconvert" beside the program with the union path as its only argument and
// waits for it; the device then declines, so the lower devices serve the fresh result.
class cvfs_device_t : public fs_device_t {
public:
    explicit cvfs_device_t(const string& root) : fs_device_t(root, true) {}

    // Always null.
    file_t* open(const string& path) override;
    // Always false.
    bool stat(const string& path, fs_stat_t* out) override;

    // Installs the process-wide callback (may be null); returns the previous one.
    static cvfs_callback_t* set_notification(cvfs_callback_t* callback);

private:
    void convert_if_needed(const string& path);
};

}  // namespace morva
