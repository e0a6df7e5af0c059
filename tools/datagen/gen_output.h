// data tools: the files a tool makes, kept until every one is ready, then written under temporary names and renamed
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace morva::datagen {

using bytes_t = std::vector<uint8_t>;

// The outputs of one run. Nothing reaches the output folder until commit, so a tool that
// fails on its input leaves no file behind.
class gen_output_t {
public:
    explicit gen_output_t(const char* tool) : m_tool(tool) {}

    void add(std::string path, bytes_t bytes) { m_files.push_back({std::move(path), std::move(bytes)}); }
    void add_text(std::string path, const std::string& text) { add(std::move(path), bytes_t(text.begin(), text.end())); }

    // Writes every file whole under a temporary name beside its own, then renames them
    // all. False, reported as "<tool>: <path>: <what>", when a write fails; the temporary
    // files are removed then and no output file is touched.
    bool commit();

private:
    struct file_t {
        std::string path;
        bytes_t bytes;
    };
    const char* m_tool;
    std::vector<file_t> m_files;
};

// Little-endian writers for binary outputs.
void put_u16(bytes_t& out, uint32_t value);
void put_u32(bytes_t& out, uint32_t value);
void put_u64(bytes_t& out, uint64_t value);

}  // namespace morva::datagen
