// editor commands: g_info, g_sel_dist, g_sel_type and g_item_count, and the step through the bug report file's places
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/commands/game_bindings.h"
#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "game/management/item/buildings_item.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/model_item.h"
#include "game/management/item/mover_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/resource_server.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

namespace {

// The longest bug report file the step reads.
constexpr uint32_t BUG_FILE_LIMIT = 1u << 20;
// A bug report line: its kind, a text and the place in three fields.
constexpr unsigned BUG_FIELDS = 5;

// The numbers are the lengths of the world's two arrays, so entries that hold null are counted
// too.
int32_t cmd_g_info(const cmd_fn_param_t&)
{
    const base_ctrl_u* world = base_ctrl_current();
    if (!world)
        return CMD_DONE;
    message("Item count : %zu", size_t(world->items.count()));
    message("Node count : %zu", size_t(world->nodes.count()));
    return CMD_DONE;
}

// The definition index an item of the kind names, or -1 when it is another kind.
struct count_kind_t {
    const char* word;
    uint32_t type;
    // Casts the item without checking it, so the caller must rule out null and compare the item's
    // type with the type field first.
    int64_t (*definition)(const kdop_item_u* item);
    unsigned (*definitions)(const resource_server_u& server);
};

const count_kind_t COUNT_KINDS[] = {
    {"model", KIT_model, [](const kdop_item_u* i) { return int64_t(static_cast<const model_item_u*>(i)->model_index); },
     [](const resource_server_u& s) { return s.models.count(); }},
    {"prefab", KIT_prefab, [](const kdop_item_u* i) { return int64_t(static_cast<const prefab_item_u*>(i)->definition); },
     [](const resource_server_u& s) { return s.prefabs.count(); }},
    {"building", KIT_buildings,
     [](const kdop_item_u* i) { return int64_t(static_cast<const buildings_item_u*>(i)->scheme); },
     [](const resource_server_u& s) { return s.building_schemes.count(); }},
    {"mover", KIT_mover, [](const kdop_item_u* i) { return int64_t(static_cast<const mover_item_u*>(i)->definition); },
     [](const resource_server_u& s) { return s.movers.count(); }},
};

int32_t cmd_g_item_count(const cmd_fn_param_t& param)
{
    const base_ctrl_u* world = base_ctrl_current();
    if (param.args.count() != 2 || !world)
        return CMD_DONE;
    const char* word = param.args[1].c_str();
    // Animated models are counted together, with no definition table behind them, so there is one
    // line with index 0, such as "3 of anims (0)" for three of them.
    if (std::strcmp(word, "anim") == 0) {
        unsigned count = 0;
        for (unsigned i = 0; i < world->items.count(); ++i)
            if (const kdop_item_u* item = world->items.get(i))
                count += item->get_type() == KIT_animated_model;
        message("%u of %ss (%u)", count, word, 0u);
        return CMD_DONE;
    }
    const resource_server_u* server = world->resource_server.get();
    for (const count_kind_t& kind : COUNT_KINDS) {
        if (std::strcmp(word, kind.word) != 0)
            continue;
        // Without a resource server there are no definitions to walk, and a known word then prints
        // nothing.
        const unsigned definitions = server ? kind.definitions(*server) : 0;
        // One line is printed for each definition, also when its count is 0, and the whole item
        // array is scanned for each. An item whose index lies outside the table is in no line.
        for (unsigned d = 0; d < definitions; ++d) {
            unsigned count = 0;
            for (unsigned i = 0; i < world->items.count(); ++i) {
                const kdop_item_u* item = world->items.get(i);
                count += item && item->get_type() == kind.type && kind.definition(item) == int64_t(d);
            }
            message("%u of %ss (%u)", count, word, d);
        }
    }
    return CMD_DONE;
}

// The view class a word of g_sel_dist names: "far" 2, "middle" 1, "close" 0 (exact case),
// any other word its integer value with base 0 (a non-number gives 0).
uint32_t view_class_from_word(const char* word)
{
    if (std::strcmp(word, "far") == 0)
        return 2;
    if (std::strcmp(word, "middle") == 0)
        return 1;
    if (std::strcmp(word, "close") == 0)
        return 0;
    // Base 0 reads prefixes, so "0x10" gives 16 and "010" gives 8; a negative number wraps, -1
    // becoming 4294967295.
    return uint32_t(std::strtol(word, nullptr, 0));
}

int32_t cmd_g_sel_dist(const cmd_fn_param_t& param)
{
    edit_ctrl_u* editor = edit_ctrl_current();
    if (param.args.count() != 2 || !editor)
        return CMD_DONE;
    const char* word = param.args[1].c_str();
    message("%s", word);
    editor->select_items_by_distance(view_class_from_word(word));
    return CMD_DONE;
}

int32_t cmd_g_sel_type(const cmd_fn_param_t& param)
{
    edit_ctrl_u* editor = edit_ctrl_current();
    if (param.args.count() != 2 || !editor)
        return CMD_DONE;
    const char* word = param.args[1].c_str();
    uint32_t type = 0;
    if (!edit_type_from_word(word, &type)) {
        warning("[editor] g_sel_type: '%s' names no item type; the selection is kept.", word);
        return CMD_DONE;
    }
    editor->select_items_by_type(type);
    return CMD_DONE;
}

cmd_t g_info_command("g_info", &cmd_g_info);
cmd_t g_sel_dist_command("g_sel_dist", &cmd_g_sel_dist);
cmd_t g_sel_type_command("g_sel_type", &cmd_g_sel_type);
cmd_t g_item_count_command("g_item_count", &cmd_g_item_count);

}  // namespace

void edit_ctrl_register_commands(bindery_t& bindery)
{
    bindery.update_command(g_info_command, GAME_CMD_QUEUE);
    bindery.update_command(g_sel_dist_command, GAME_CMD_QUEUE);
    bindery.update_command(g_sel_type_command, GAME_CMD_QUEUE);
    bindery.update_command(g_item_count_command, GAME_CMD_QUEUE);
}

// Shows the place on one line of the bug report file and moves bug_position on to the next. The
// file is read afresh at each call, so its lines may have changed since the last one; when it
// cannot be read or is empty, the position stays.
void edit_ctrl_u::next_bug_location()
{
    auto_ptr_t<file_t> file = fs_open(bug_file, FS_REALM_UFS);
    if (!file)
        return;
    fs_stat_t stat{};
    // The size is checked before the buffer is made, which bounds the memory used and keeps the
    // later cast to 32 bits exact. A file of exactly 1048576 bytes still passes.
    if (!file->stat(&stat) || stat.size > BUG_FILE_LIMIT) {
        warning("[editor] The bug report file '%s' cannot be read.", bug_file.c_str());
        return;
    }
    std::string text(size_t(stat.size), '\0');
    if (!text.empty() && !file->read(text.data(), uint32_t(text.size())))
        return;
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        // For a last line without a newline find gives npos, the largest size_t, and min turns it
        // into the text's end. A closing newline adds no empty line, while a blank line in between
        // is kept and takes a step of its own.
        const size_t stop = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, stop - at));
        at = stop + 1;
    }
    if (lines.empty())
        return;
    // A file that has become shorter can leave the position past its end: nothing is shown then,
    // and the modulo below brings it back, position 7 of 5 lines becoming 3.
    if (bug_position < lines.size()) {
        // The fields of the line; with five or more the last three are the place and the
        // first the text shown. A shorter line is stepped over.
        std::vector<std::string> fields;
        const std::string& line = lines[bug_position];
        for (size_t at = 0;;) {
            const size_t semi = line.find(';', at);
            fields.push_back(line.substr(at, semi == std::string::npos ? std::string::npos : semi - at));
            if (semi == std::string::npos)
                break;
            at = semi + 1;
        }
        if (fields.size() >= BUG_FIELDS) {
            // Counting from the end keeps the place right when the text itself holds semicolons:
            // "road;gap;deep;10;5;-20" has six fields and gives (10, 5, -20). A field that is not
            // a number reads as 0.
            const size_t n = fields.size();
            const vec3 place(std::strtof(fields[n - 3].c_str(), nullptr), std::strtof(fields[n - 2].c_str(), nullptr),
                             std::strtof(fields[n - 1].c_str(), nullptr));
            if (edit_camera_u* now = camera())
                now->set_position(place);
            set_info_text(fields[0].c_str());
        }
    }
    // The step is taken whether or not the line was usable, so a short line cannot hold the walk
    // up, and after the last line comes the first.
    bug_position = uint32_t((bug_position + 1) % lines.size());
}

}  // namespace morva
