// model compiling: a source file into its model files, all written under temporary names and renamed together
#include <cstdio>
#include <utility>
#include <vector>

#include "tools/modelc/model_source.h"

namespace morva::modelc {

namespace {

bool read_whole(const std::string& path, std::string* text)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text->append(buffer, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool write_whole(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// The file name of a path without its folder and extension.
std::string stem_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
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
        files.emplace_back(anim.name + ".zma", std::string());
        if (!write_animation(model, anim, &files.back().second, &reason)) {
            *error = source + ": " + reason;
            return false;
        }
    }

    // Nothing is replaced until every file is written.
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    std::vector<std::string> temporaries;
    auto remove_temporaries = [&]() {
        for (const std::string& path : temporaries)
            std::remove(path.c_str());
    };
    for (const auto& [file, bytes] : files) {
        const std::string temporary = prefix + file + ".tmp";
        temporaries.push_back(temporary);
        if (!write_whole(temporary, bytes)) {
            remove_temporaries();
            *error = source + ": can not write " + prefix + file;
            return false;
        }
    }
    for (size_t i = 0; i < files.size(); ++i)
        if (std::rename(temporaries[i].c_str(), (prefix + files[i].first).c_str()) != 0) {
            remove_temporaries();
            *error = source + ": can not rename " + temporaries[i];
            return false;
        }
    return true;
}

}  // namespace morva::modelc
