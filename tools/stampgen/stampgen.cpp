// stampgen: makes a stamp data file (width byte, height byte, a byte per cell) from a text grid of hex cell masks
//
// The source holds, after "#" comments and blank lines, a line "<width> <height>" (1 to
// 255 each: steps along the road, quads across it), then one line per quad across the
// road of width hex digits, one per step along it (0 not covered, f fully covered, other
// values corner masks). The cells are written line after line, so cell (across a, along
// b) lands at a x width + b. Bad input prints "stampgen: FILE:LINE: what" and exits 1 with
// nothing written.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/datagen/gen_output.h"

using namespace morva;

namespace {

constexpr unsigned MAX_SIZE = 255;

struct reader_t {
    std::string path;
    unsigned line = 0;

    bool fail(const char* what, const std::string& detail = "") const
    {
        fprintf(stderr, "stampgen: %s:%u: %s%s\n", path.c_str(), line, what, detail.c_str());
        return false;
    }
};

// The text of a line without a "#" comment and surrounding blanks.
std::string trimmed(std::string text)
{
    const size_t hash = text.find('#');
    if (hash != std::string::npos)
        text.erase(hash);
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool read_size(const reader_t& r, const std::string& text, unsigned* value, const char* what, size_t* pos)
{
    size_t p = *pos;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
        ++p;
    size_t start = p;
    unsigned long n = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9' && p - start < 9)
        n = n * 10 + unsigned(text[p++] - '0');
    if (p == start || (p < text.size() && text[p] != ' ' && text[p] != '\t'))
        return r.fail("expected the ", std::string(what) + " as a whole number");
    if (n < 1 || n > MAX_SIZE)
        return r.fail("the ", std::string(what) + " must lie between 1 and 255");
    *value = unsigned(n);
    *pos = p;
    return true;
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool read_stamp(const char* path, datagen::bytes_t& out)
{
    reader_t r{path};
    std::ifstream in(path);
    if (!in)
        return r.fail("cannot be read");
    unsigned width = 0, height = 0, rows = 0;
    std::string raw;
    while (std::getline(in, raw)) {
        ++r.line;
        const std::string text = trimmed(raw);
        if (text.empty())
            continue;
        if (!width) {
            size_t pos = 0;
            if (!read_size(r, text, &width, "width", &pos) || !read_size(r, text, &height, "height", &pos))
                return false;
            if (pos != text.size())
                return r.fail("unexpected text after the height: ", text.substr(pos));
            out.push_back(uint8_t(width));
            out.push_back(uint8_t(height));
            continue;
        }
        if (rows == height)
            return r.fail("more than the ", std::to_string(height) + " rows of the stamp");
        if (text.size() != width)
            return r.fail("a row needs ", std::to_string(width) + " hex digits, not " + std::to_string(text.size()));
        for (char c : text) {
            const int v = hex_value(c);
            if (v < 0)
                return r.fail("not a hex digit: ", std::string(1, c));
            out.push_back(uint8_t(v));
        }
        ++rows;
    }
    if (!width)
        return r.fail("no width and height");
    if (rows != height)
        return r.fail("the stamp has ", std::to_string(rows) + " rows of " + std::to_string(height));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: stampgen <source> <output folder>\n");
        return 2;
    }
    datagen::bytes_t bytes;
    if (!read_stamp(argv[1], bytes))
        return 1;
    std::string name = argv[1];
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    datagen::gen_output_t output("stampgen");
    output.add(std::string(argv[2]) + "/" + name + ".stp", std::move(bytes));
    return output.commit() ? 0 : 1;
}
