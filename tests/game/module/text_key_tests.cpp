// text key tests: every "@@key@@" that the game's code and sample data name literally has its English text
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <iterator>
#include <string>

#include "game/module/game_localisation.h"
#include "tests/game/module/game_host_test.h"
#include "tests/mvshared/render/recording_context.h"

using namespace morva;
namespace fs = std::filesystem;

namespace {

std::string read_native_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The string literals of a C or C++ source, comments left out: a key quoted in a comment
// ("@@key@@" in a header's description) is no text the game shows.
std::string cpp_literals(const std::string& source)
{
    std::string out;
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        const char next = i + 1 < source.size() ? source[i + 1] : 0;
        if (c == '/' && next == '/') {
            i = source.find('\n', i);
            if (i == std::string::npos)
                break;
        } else if (c == '/' && next == '*') {
            i = source.find("*/", i + 2);
            if (i == std::string::npos)
                break;
            ++i;
        } else if (c == '\'') {
            // A character literal: skip it whole, an escaped quote included.
            for (++i; i < source.size() && source[i] != '\''; ++i)
                if (source[i] == '\\')
                    ++i;
        } else if (c == '"') {
            for (++i; i < source.size() && source[i] != '"'; ++i) {
                if (source[i] == '\\')
                    ++i;
                else
                    out += source[i];
            }
            out += '\n';
        }
    }
    return out;
}

// A data file without its comments: '#' starts one outside double quotes.
std::string data_text(const std::string& text)
{
    std::string out;
    bool quoted = false, comment = false;
    for (const char c : text) {
        if (c == '\n') {
            comment = quoted = false;
            out += c;
        } else if (!comment) {
            if (c == '"')
                quoted = !quoted;
            if (c == '#' && !quoted)
                comment = true;
            else
                out += c;
        }
    }
    return out;
}

bool is_code(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".cpp" || ext == ".h";
}

// Every key of the form "@@key@@" with the first place that names it.
using key_places_t = std::map<std::string, std::string>;

void collect(const std::string& text, const std::string& place, key_places_t* keys)
{
    static const std::regex tag("@@([A-Za-z0-9_]+)@@");
    for (std::sregex_iterator it(text.begin(), text.end(), tag), end; it != end; ++it)
        keys->emplace((*it)[1].str(), place);
}

void scan(const fs::path& root, const fs::path& folder, bool code, key_places_t* keys)
{
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
        if (!entry.is_regular_file() || (code && !is_code(entry.path())))
            continue;
        const std::string text = read_native_file(entry.path());
        if (!code && text.find('\0') != std::string::npos)
            continue;
        const std::string place = fs::relative(entry.path(), root).string();
        collect(code ? cpp_literals(text) : data_text(text), place, keys);
    }
}

// A render context of a chosen height for the translator's font keys.
struct screen_t : recording_context_t {
    int32_t height = 768;
    void get_size(int32_t* w, int32_t* h) override
    {
        *w = 1024;
        *h = height;
    }
};
screen_t screen;
r_context_t* screen_for(int32_t index)
{
    return index == 1 ? &screen : nullptr;
}

class text_key_test_t : public game_host_test_t {};

TEST(text_key_scan_t, literals_and_data_text_leave_comments_out)
{
    key_places_t keys;
    collect(cpp_literals("// \"@@a_comment@@\"\n/* \"@@b_comment@@\" */\n"
                         "const char* t = \"x @@in_code@@ \\\" @@after_quote@@\"; char q = '\"'; \"@@next@@\""),
            "code", &keys);
    collect(data_text("# \"@@data_comment@@\"\ntext:\"@@in_data@@ # @@after_hash@@\" # @@tail@@\n"), "data", &keys);
    std::set<std::string> found;
    for (const auto& [key, place] : keys)
        found.insert(key);
    EXPECT_EQ(found, (std::set<std::string>{"in_code", "after_quote", "next", "in_data", "after_hash"}));
}

TEST_F(text_key_test_t, every_key_the_game_names_has_an_english_text)
{
    const char* source = std::getenv("MORVA_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "MORVA_SOURCE_DIR is not set";
    const fs::path root(source);

    key_places_t keys;
    for (const char* folder : {"game", "mvshared", "morvane", "drivers"})
        scan(root, folder, true, &keys);
    for (const char* folder : {"data/base", "data/src"})
        scan(root, folder, false, &keys);
    // Keys the scan must find, of a window and of the code: a scan that found nothing
    // would pass.
    for (const char* known : {"ui_ok", "ui_loan_taken", "ui_bank"})
        EXPECT_TRUE(keys.count(known)) << known << " was not found by the scan";

    put_file("script/en/local.def", read_native_file(root / "data/base/script/en/local.def"));
    ASSERT_TRUE(load_localisation("en")) << m_messages.all();
    // Font keys are looked up by the screen's height: each of the four heights needs its entry.
    set_font_size_source(FONT_SIZE_CALLBACK, screen_for);
    for (const auto& [key, place] : keys) {
        if (key.rfind("__fnt", 0) == 0) {
            for (const int32_t height : {480, 600, 768, 1024}) {
                screen.height = height;
                EXPECT_STRNE(game_translate(key.c_str()), key.c_str())
                    << key << " (at a height of " << height << ", named in " << place << ")";
            }
            screen.height = 768;
        } else {
            EXPECT_STRNE(game_translate(key.c_str()), key.c_str()) << key << " (named in " << place << ")";
        }
    }
    // The language list names each language by this key of its own file.
    EXPECT_STRNE(game_translate("ui_language_name"), "ui_language_name");
    set_font_size_source(FONT_SIZE_DEFAULT, nullptr);
    // Let go of the table while the memory manager that holds it still runs.
    release_localisation();
}

}  // namespace
