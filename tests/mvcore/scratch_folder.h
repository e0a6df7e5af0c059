// test helper: a scratch folder below /tmp whose files the test reads and writes natively
#pragma once
#include <string>

// A fixture part: open_scratch makes the folder, close_scratch removes it with all it holds.
class scratch_folder_t {
public:
    // Makes "/tmp/<prefix>_XXXXXX" as m_dir; false when it cannot be made.
    bool open_scratch(const char* prefix);
    void close_scratch() const;

    // Native path of a name below the scratch folder.
    std::string native(const std::string& name) const { return m_dir + "/" + name; }
    // Writes the file, making the folders it lies in.
    void write_native(const std::string& name, const std::string& content) const;
    std::string read_native(const std::string& name) const;
    void make_native_dir(const std::string& name) const;
    bool native_exists(const std::string& name) const;

    std::string m_dir;
};
