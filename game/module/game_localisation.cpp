// game texts: loading the table of a language, choosing font keys by screen height, translating keys
#include "game/module/game_localisation.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "game/game_proc.h"
#include "game/module/definition_item.h"
#include "host_api/c_item.h"
#include "mvcore/messages.h"
#include "mvshared/def/def_obj.h"
#include "mvshared/render/r_context.h"

namespace morva {

namespace {

// Font names are formatted in this many bytes, terminator included.
constexpr size_t FONT_NAME_SIZE = 256;
constexpr int32_t DEFAULT_WIDTH = 1024;
constexpr int32_t DEFAULT_HEIGHT = 768;

// The one table of the library and where font keys take the screen size from.
struct localisation_t {
    c_item_t* item = nullptr;
    def_pool_t* pool = nullptr;
    font_size_source_t source = FONT_SIZE_DEFAULT;
    font_size_callback_t callback = nullptr;
};
localisation_t table;

int32_t screen_height()
{
    int32_t width = DEFAULT_WIDTH;
    int32_t height = DEFAULT_HEIGHT;
    r_context_t* context = nullptr;
    if (table.source == FONT_SIZE_GAME_PROCESS && game_proc_t::get())
        context = game_proc_t::get()->context;
    else if (table.source == FONT_SIZE_CALLBACK && table.callback)
        context = table.callback(1);
    if (context)
        context->get_size(&width, &height);
    return height;
}

const char* suffix_for(int32_t height)
{
    if (height < 600)
        return "_480";
    if (height < 768)
        return "_600";
    if (height < 1024)
        return "_768";
    return "_1024";
}

// The entry's text when the key can be an entry at all and the entry is not empty.
const char* lookup(const def_obj_t* translations, const char* key)
{
    if (strlen(key) > DEF_NAME_MAX)
        return nullptr;
    const def_entry_t* entry = translations->find(key);
    return entry && entry->get_text() && entry->get_text()[0] ? entry->get_text() : nullptr;
}

}  // namespace

void set_font_size_source(font_size_source_t source, font_size_callback_t callback)
{
    table.source = source;
    table.callback = callback;
}

bool is_plain_path_component(const char* word)
{
    if (!word || !word[0] || strstr(word, ".."))
        return false;
    for (const char* p = word; *p; ++p) {
        const char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '.' || c == '-';
        if (!plain)
            return false;
    }
    return strcmp(word, ".") != 0;
}

bool load_localisation(const char* language)
{
    release_localisation();
    if (!is_plain_path_component(language)) {
        error("[game] Refusing the language '%s': a language is one plain folder name.", language ? language : "");
        return false;
    }
    char path[FONT_NAME_SIZE];
    snprintf(path, sizeof path, "/script/%s/local.def", language);
    // Destroyed as soon as nobody holds it: a table is only ever read while it is held.
    table.item = definition_take(path, CI_IMM_DESTROY);
    table.pool = definition_pool(table.item);
    return table.pool != nullptr;
}

void release_localisation()
{
    if (!table.item)
        return;
    c_item_t* item = table.item;
    table.item = nullptr;
    table.pool = nullptr;
    definition_drop(item);
}

def_pool_t* localisation_pool()
{
    return table.pool;
}

const char* game_translate(const char* key)
{
    if (!key)
        return key;
    const def_obj_t* translations = table.pool ? table.pool->find("translate") : nullptr;
    if (!translations)
        return key;
    const char* found = nullptr;
    if (strncmp(key, "__", 2) != 0) {
        found = lookup(translations, key);
    } else if (strncasecmp(key + 2, "fnt", 3) == 0) {
        char name[FONT_NAME_SIZE];
        const int length = snprintf(name, sizeof name, "%s%s", key, suffix_for(screen_height()));
        if (length > 0 && size_t(length) < sizeof name)
            found = lookup(translations, name);
    } else {
        found = lookup(translations, key);
    }
    return found ? found : key;
}

}  // namespace morva
