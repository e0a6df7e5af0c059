// event log page: the career's event log, newest first, each line with its week and time of day
#include "game/economy/pages/event_log_page.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "game/economy/economy.h"
#include "game/screens/game_texts.h"
#include "game/ui/widgets/list.h"

namespace morva {
namespace ui {

MV_UNIT_DEFINE(event_log_hdl_u)

namespace {

constexpr uint32_t VIEW_LOG_LIST = 100;
// The least brightness (0..255) a line's colour shows with on the page's dark blue.
constexpr uint32_t LINE_MIN_BRIGHTNESS = 150;
const char COLOUR_TAG[] = "<color value=";

}  // namespace

uint32_t readable_log_colour(uint32_t colour)
{
    const uint32_t r = colour & 0xFFu, g = (colour >> 8) & 0xFFu, b = (colour >> 16) & 0xFFu;
    const uint32_t brightness = (299u * r + 587u * g + 114u * b) / 1000u;
    if (brightness >= LINE_MIN_BRIGHTNESS)
        return colour;
    // Mixed with white by the share that lifts the brightness to the least one.
    const double share = double(LINE_MIN_BRIGHTNESS - brightness) / double(255u - brightness);
    const auto lift = [share](uint32_t c) { return uint32_t(double(c) + (255.0 - double(c)) * share + 0.5); };
    return (colour & 0xFF000000u) | (lift(b) << 16) | (lift(g) << 8) | lift(r);
}

void readable_log_line(mstring_t* out, const char* line)
{
    const size_t tag = sizeof(COLOUR_TAG) - 1;
    if (!line || strncmp(line, COLOUR_TAG, tag) != 0) {
        out->copy(string(line ? line : ""));
        return;
    }
    char* end = nullptr;
    const unsigned long colour = strtoul(line + tag, &end, 16);
    if (end == line + tag || *end != '>' || colour > 0xFFFFFFFFul) {
        out->copy(string(line));
        return;
    }
    out->printf("<color value=%08" PRIX32 ">%s", readable_log_colour(uint32_t(colour)), end + 1);
}

void event_log_time_text(mstring_t* out, uint32_t minute)
{
    string_fixed_t<64> prefix;
    prefix.printf("@@ui_week@@ %u, ", minute / MINUTES_PER_WEEK + 1);
    format_clock(out, prefix.c_str(), minute, true);
}

void event_log_hdl_u::on_wshow()
{
    notebook_base_hdl_u::on_wshow();
    fill_list();
}

void event_log_hdl_u::fill_list()
{
    economy_u* economy = get_economy();
    game_log_u* log = economy ? economy->game_log.get() : nullptr;
    list_u* list = page_list(VIEW_LOG_LIST);
    if (!log || !list)
        return;
    list->clear();
    const unsigned count = log->messages.count();
    for (unsigned i = count; i-- > 0;) {
        string_fixed_t<128> time;
        if (i < log->event_time.count())
            event_log_time_text(&time, log->event_time[i]);
        // The line's own colour, lifted where the dark page would swallow it; the log
        // keeps the colour it was written in.
        string_dyn_t<> line;
        readable_log_line(&line, log->messages[i].c_str());
        list_item_t item;
        item.fields = LIST_ZML;
        item.zml.printf("<nowrap>%s<ret><offset hshift=200>%s</nowrap>", time.c_str(), line.c_str());
        list->add_item(item, unsigned(-1));
    }
    if (count > 0)
        log->unread_msg_count = 0;
}

}  // namespace ui
}  // namespace morva
