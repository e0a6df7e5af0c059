// zip archive device: a stored zip archive served read-only from its central directory
#pragma once
#include <cstdint>

#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs_device.h"
#include "mvcore/mvutils/ufs/zip_tree.h"

namespace morva {

// Serves the stored entries of an archive (a native file or an image in memory). The
// central directory is read once in the constructor; file data are read straight from
// the archive. The archive is never written. Files opened from the device must be
// destroyed before it.
class zip_device_t : public fs_device_t {
public:
    // Takes the archive out of the caller's pointer; the device is invalid when the
    // pointer is empty or the central directory cannot be read.
    explicit zip_device_t(auto_ptr_t<file_t>& archive);
    ~zip_device_t() override;

    file_t* open(const string& path) override;
    bool stat(const string& path, fs_stat_t* out) override;
    // A folder's children in archive order; an error and null for a file.
    fs_dirlist_t* read_dir(const string& path, bool full_names) override;

    uint32_t get_checksum() const { return m_tree.get_checksum(); }
    file_t& archive() { return *m_archive; }

private:
    auto_ptr_t<file_t> m_archive;
    zip_tree_t m_tree;
};

}  // namespace morva
