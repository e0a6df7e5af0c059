// file utilities: copying files, text files as lines, finding files by extension
#include "mvcore/mvutils/ufs/fs_utils.h"

#include "mvcore/strings/v_path.h"

namespace morva {

namespace {

constexpr uint32_t COPY_PIECE = 4096;

void match_into(fs_dirlist_t* result, const string& folder, fs_realm_t realm, const string& extension,
                bool recursive)
{
    auto_ptr_t<fs_dirlist_t> listing = fs_read_dir(folder, true, realm);
    if (!listing)
        return;
    for (const fs_direntry_t& entry : *listing) {
        if (entry.type == FS_TYPE_FILE) {
            if (extension.is_empty() || v_check_extension(entry.name, extension))
                result->append(entry);
        } else if (entry.type == FS_TYPE_DIRECTORY && recursive) {
            match_into(result, entry.name, realm, extension, recursive);
        }
    }
}

}  // namespace

bool fs_copy(file_t* dest, file_t* src)
{
    src->seek(0, FS_SEEK_SET);
    dest->seek(0, FS_SEEK_SET);
    uint64_t left = src->size();
    uint8_t buffer[COPY_PIECE];
    while (left > 0) {
        const uint32_t piece = left < COPY_PIECE ? static_cast<uint32_t>(left) : COPY_PIECE;
        if (!src->read(buffer, piece)) {
            error("[ufs_copy] error reading source file %s", src->get_path().c_str());
            return false;
        }
        if (!dest->write(buffer, piece)) {
            error("[ufs_copy] error writing dest file %s", dest->get_path().c_str());
            return false;
        }
        left -= piece;
    }
    src->seek(0, FS_SEEK_SET);
    dest->seek(0, FS_SEEK_SET);
    return true;
}

bool ufs_copy(const string& dest, const string& src)
{
    auto_ptr_t<file_t> source = fs_open(src, FS_REALM_UFS);
    if (!source) {
        error("[ufs_copy] Cannot open %s.", src.c_str());
        return false;
    }
    auto_ptr_t<file_t> target = fs_create(dest, FS_REALM_UFS);
    if (!target) {
        error("[ufs_copy] Cannot create copy of %s.", src.c_str());
        return false;
    }
    return fs_copy(target.get(), source.get());
}

fs_text_lines_t* fs_read_text_file(file_t& file)
{
    const uint64_t size = file.size();
    if (size >= 0xFFFFFFFFull)
        return nullptr;
    const uint32_t length = static_cast<uint32_t>(size);
    char* text = new (std::nothrow) char[length + 1];
    if (!text)
        return nullptr;
    if (!file.read(text, length)) {
        delete[] text;
        return nullptr;
    }
    text[length] = 0;

    fs_text_lines_t* lines = new fs_text_lines_t;
    const char* p = text;
    for (;;) {
        while (*p == '\r' || *p == '\n')
            ++p;
        if (*p == 0)
            break;
        const char* start = p;
        while (*p && *p != '\r' && *p != '\n')
            ++p;
        if (lines->resize(lines->count() + 1))
            lines->last().copy(string(start), 0, 0, static_cast<unsigned>(p - start));
    }
    delete[] text;
    return lines;
}

void fs_write_text_file(file_t& file, const fs_text_lines_t& lines)
{
    for (const auto& line : lines)
        file.printf("%s\n", line.c_str());
}

auto_ptr_t<fs_dirlist_t>::ret_t fs_match_files(const string& folder, fs_realm_t realm, const string& extension,
                                                bool recursive)
{
    auto_ptr_t<fs_dirlist_t> result(new fs_dirlist_t);
    match_into(result.get(), folder, realm, extension, recursive);
    return result;
}

}  // namespace morva
