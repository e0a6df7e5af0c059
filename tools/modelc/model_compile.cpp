// model compiling: a source file into its model files, all written under temporary names and renamed together
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_utils.h"
#include "tools/modelc/model_source.h"

namespace morva::modelc {

namespace {

// Turns one model source into its descriptor, geometry, optional collision and animation files, or
// into one error message. The source is read whole and parsed into a model_t, and every output is
// built in memory before the disk is touched. Each file is then staged under a temporary name, and
// the renames start once all of them are staged. A step that fails returns false at once, so later
// steps can rely on the earlier ones.
bool read_whole(const std::string& path, std::string* text)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[65536];
    size_t n;
    // A count of 0 ends the loop both at the end of the file and on a read error, so ferror has to
    // tell them apart before the file is closed. An empty file succeeds with no text.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text->append(buffer, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

constexpr size_t WRITE_PIECE = 1u << 20;

// Writes the bytes into the open file in pieces.
bool write_bytes(file_t& file, const std::string& bytes)
{
    // The size handed to write is cast to 32 bits, so long data goes out in pieces that fit: 2.5
    // MiB becomes 1, 1 and 0.5 MiB. Empty bytes write nothing and succeed.
    for (size_t at = 0; at < bytes.size(); at += WRITE_PIECE) {
        const size_t piece = bytes.size() - at < WRITE_PIECE ? bytes.size() - at : WRITE_PIECE;
        if (!file.write(bytes.data() + at, static_cast<uint32_t>(piece)))
            return false;
    }
    return true;
}

// The file name of a path without its folder and extension.
std::string stem_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // Only the last extension goes: "parts/truck.v2.txt" gives "truck.v2", while ".model" stays
    // whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

bool compile_model_file(const std::string& source, const std::string& folder, const std::string& base,
                        std::string* error)
{
    std::string text;
    if (!read_whole(source, &text)) {
        *error = source + ": can not be read";
        return false;
    }
    model_t model;
    source_error_t fault;
    if (!parse_model_source(text.data(), text.size(), &model, &fault)) {
        *error = source + (fault.line ? ":" + std::to_string(fault.line) : std::string()) + ": " + fault.what;
        return false;
    }

    const std::string name = base.empty() ? stem_of(source) : base;
    std::vector<std::pair<std::string, std::string>> files;  // file name, bytes
    std::string reason;
    files.emplace_back(name + ".zmd", std::string());
    // The writer fills the string inside the list. Its address serves this call only, since the
    // next emplace_back may move the entries.
    if (!write_descriptor(model, &files.back().second, &reason)) {
        *error = source + ": " + reason;
        return false;
    }
    files.emplace_back(name + ".zmg", std::string());
    if (!write_geometry(model, &files.back().second, &reason)) {
        *error = source + ": " + reason;
        return false;
    }
    if (!model.shapes.empty()) {
        files.emplace_back(name + ".zmc", std::string());
        if (!write_collision(model, &files.back().second, &reason)) {
            *error = source + ": " + reason;
            return false;
        }
    }
    for (const anim_t& anim : model.anims) {
        // Animations are named after themselves, not after the model's base name.
        files.emplace_back(anim.name + ".zma", std::string());
        if (!write_animation(model, anim, &files.back().second, &reason)) {
            *error = source + ": " + reason;
            return false;
        }
    }

    // Nothing is replaced until every file is written whole beside its target; a writer
    // given up removes its temporary file.
    fs_init_roots();
    // An empty folder must add no slash, or the names would start at the root.
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    std::vector<std::unique_ptr<fs_whole_file_t>> staged;
    for (const auto& [file, bytes] : files) {
        staged.push_back(std::make_unique<fs_whole_file_t>());
        fs_whole_file_t& whole = *staged.back();
        if (!whole.open(string((prefix + file).c_str()), FS_REALM_SYSTEM) || !write_bytes(*whole.file(), bytes) ||
            !whole.finish()) {
            *error = source + ": can not write " + prefix + file;
            return false;
        }
    }
    // Commits follow the order of the list and stop at the first that fails.
    for (size_t i = 0; i < files.size(); ++i)
        if (!staged[i]->commit()) {
            *error = source + ": can not rename into place " + prefix + files[i].first;
            return false;
        }
    return true;
}

}  // namespace morva::modelc
