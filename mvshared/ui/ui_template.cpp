// interface templates: placeholder formatting and the loading of the five template files
#include "mvshared/ui/ui_template.h"

#include <cstring>

#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_load.h"

namespace morva {
namespace ui {

// Fills numbered placeholders in marked-up text and loads template units from the five files under
// /ui/template. Formatting splits the values at "|" and then walks the text once; it needs no
// manager. Loading goes file by file: the loader hands out a file's units as owned roots, and
// keep_templates moves the templates among them into the array of their kind. instance() returns
// the manager constructed last, until that one is destroyed.
MV_UNIT_DEFINE_NAMED(common_template_u, "ui::common_template_u",
    MV_ATTR(name, UA_TEXT, nullptr),
    MV_ATTR(width, UA_REAL, nullptr),
    MV_ATTR(height, UA_REAL, nullptr))

MV_UNIT_DEFINE_NAMED(template_manager_u, "ui::template_manager_u")

const string template_manager_u::manager_name("ui.template.manager");

namespace {
// Not an owning pointer: null before a manager is constructed and after the registered one is
// gone.
template_manager_u* g_manager = nullptr;
}

void common_template_u::tokenize_value(array_dyn_t<string_dyn_t<>>* tokens, const string& values)
{
    const char* rest = values.c_str();
    // The test comes last so that an empty string still gives a token. "a||b" gives "a", "" and
    // "b".
    do {
        const char* bar = strchr(rest, '|');
        unsigned n = bar ? unsigned(bar - rest) : unsigned(strlen(rest));
        if (!tokens->resize(tokens->count() + 1))
            return;
        tokens->last().copy(string(rest), 0, 0, n);
        rest = bar ? bar + 1 : rest + n;
    } while (*rest);
}

// With values "a|b" the text "%1-%0 %2" becomes "b-a %2". Leading zeros do not matter: "%01" is
// index 1. A "%" without a digit after it is copied like any other character.
bool common_template_u::template_format(mstring_t* out, const string& templ, const string& values)
{
    array_dyn_t<string_dyn_t<>> tokens;
    tokenize_value(&tokens, values);
    string_dyn_t<> result;
    const char* p = templ.c_str();
    while (*p) {
        if (*p == '%' && p[1] >= '0' && p[1] <= '9') {
            const char* q = p + 1;
            unsigned long index = 0;
            bool big = false;
            for (; *q >= '0' && *q <= '9'; ++q) {
                index = index * 10 + unsigned(*q - '0');
                big |= index > 0xFFFFFFFFul;
            }
            if (!big && index < tokens.count()) {
                result.append(tokens[unsigned(index)]);
            } else {
                string_dyn_t<> literal;
                literal.copy(string(p), 0, 0, unsigned(q - p));
                result.append(literal);
            }
            p = q;
        } else {
            result.append(*p++);
        }
    }
    // out is written only here, after the whole template has been read.
    out->copy(result);
    return true;
}

template_manager_u::template_manager_u(unit_system_t* system) : unit_t(system) { g_manager = this; }

template_manager_u::~template_manager_u()
{
    // A manager constructed later may have taken the pointer over; it must stay registered when
    // this one goes.
    if (g_manager == this)
        g_manager = nullptr;
}

void template_manager_u::destroy()
{
    for (auto& list : templates)
        list.clear();
    if (g_manager == this)
        g_manager = nullptr;
    unit_t::destroy();
}

template_manager_u* template_manager_u::instance() { return g_manager; }

// Null roots and units of other classes stay in roots, still owned by it. Kept templates are
// appended to those already in the kind's array.
void template_manager_u::keep_templates(kind_t kind, array_t<owner_ptr_t<>>& roots)
{
    for (owner_ptr_t<>& root : roots) {
        unit_base_t* unit = root.get();
        if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &common_template_u::unit_descriptor))
            continue;
        owner_array_t<common_template_u>& list = templates[kind];
        // The slot is made before the root is released, so when resize fails the unit still has
        // its owner in roots.
        if (!list.resize(list.count() + 1))
            return;
        list.last().set(root.release());
    }
}

bool template_manager_u::load_ui_templates()
{
    // The order must match kind_t, because the index into this table is also the kind the
    // templates are stored under.
    static const char* const files[KIND_COUNT] = {"/ui/template/text.vkt", "/ui/template/button.vkt",
                                                  "/ui/template/frame.vkt", "/ui/template/slider.vkt",
                                                  "/ui/template/inputline.vkt"};
    for (unsigned k = 0; k < KIND_COUNT; ++k) {
        auto_ptr_t<file_t> file(fs_open(string(files[k]), FS_REALM_UFS));
        if (!file) {
            error("load_filtered_unit_array() - Failed to open file (%s)", files[k]);
            continue;
        }
        unit_system_t* system = unit_system_t::get_default();
        if (!system) {
            error("load_filtered_unit_array() - Failed to load units from file (%s)", files[k]);
            continue;
        }
        unit_load_t loader(*file, *system);
        if (!loader.load()) {
            error("load_filtered_unit_array() - Failed to load units from file (%s)", files[k]);
            continue;
        }
        // This must happen while the loader lives: its roots go out of scope with it at the end of
        // each turn.
        keep_templates(kind_t(k), loader.get_roots());
    }
    return true;
}

}  // namespace ui
}  // namespace morva
