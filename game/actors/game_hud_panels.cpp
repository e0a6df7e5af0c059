// heads-up display panels: the cargo panel, the trailer prompt and the names of the keys bound to an impulse
#include "game/actors/game_hud.h"
#include "host_api/host_api_binder.h"
#include "host_api/inp_records.h"
#include "mvshared/lcl/localize.h"

namespace morva {

namespace {

// Replaces every "$NAME$" of the text by the value (taken as plain text, never as a
// format), in place.
void replace_field(string_dyn_t<>* text, const char* field, const char* value)
{
    string_dyn_t<> out;
    text->replace(&out, string(field), string(value ? value : ""));
    text->copy(out);
}

}  // namespace

void game_hud_t::show_cargo_info(bool show, const char* cargo, const char* company, const char* city,
                                 const char* price, bool overweight)
{
    if (show) {
        const char* translated = lcl_translate("@@ui_cargo_info@@");
        string_dyn_t<> text(translated ? translated : "");
        replace_field(&text, "$CARGO$", cargo);
        replace_field(&text, "$COMPANY$", company);
        replace_field(&text, "$CITY$", city);
        replace_field(&text, "$PRICE$", price);
        if (overweight)
            text.append(string("  <img src=/material/ui/pictograms.mat width=16 left=0.5>"));
        write_text(view(HUD_CARGO_TEXT), text.c_str());
    }
    set_view_visible(HUD_CARGO_PANEL, show);
    // The background stands in for the cargo panel only while the info strip shows.
    set_view_visible(HUD_INFO_BACKGROUND, !show && m_info_visible);
}

void game_hud_t::show_trailer_hint(bool attach, bool show)
{
    ui::view_u* panel = table_view(HUD_ENTRY_TRAILER_PANEL);
    if (panel && panel->is_shown() && show)
        return;
    if (panel)
        panel->show(show);
    if (!show)
        return;
    // Once as the hint comes up: scripted runs wait for this line before they press the key.
    verbose("[hud] Trailer hint shown: %s", attach ? "attach" : "unload");
    string_dyn_t<> keys;
    get_impulse_keys(HUD_IMPULSE_ATTACH, &keys);
    string_dyn_t<> text;
    text.printf(attach ? "<align hstyle=center>@@ui_attach_load@@<br offset=30>%s</align>"
                       : "<align hstyle=center>@@ui_unload_load@@<br offset=30>%s</align>",
                keys.c_str());
    write_text(table_view(HUD_ENTRY_TRAILER_TEXT), text.c_str());
}

void game_hud_t::get_impulse_keys(int32_t impulse, mstring_t* out)
{
    inp_impulse_t* bound = _inp_get_impulse_code ? _inp_get_impulse_code(impulse) : nullptr;
    const inp_trigger_t* first =
        bound && _inp_search_trigger_impulse ? _inp_search_trigger_impulse(bound, nullptr) : nullptr;
    const inp_trigger_t* second =
        first ? _inp_search_trigger_impulse(bound, const_cast<inp_trigger_t*>(first)) : nullptr;
    if (!first)
        out->copy(string("@@ui_na@@"));
    else if (!second)
        out->copy(string(first->name));
    else
        out->printf("%s @@ui_or_word@@ %s", first->name, second->name);
}

}  // namespace morva
