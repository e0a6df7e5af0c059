// event log page: the career's event log, newest first, each line with its week and time of day
#include "game/economy/pages/event_log_page.h"

#include "game/economy/economy.h"
#include "game/screens/game_texts.h"
#include "game/ui/widgets/list.h"

namespace morva {
namespace ui {

MV_UNIT_DEFINE(event_log_hdl_u)

namespace {

constexpr uint32_t VIEW_LOG_LIST = 100;

}  // namespace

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
        list_item_t item;
        item.fields = LIST_ZML;
        item.zml.printf("<nowrap>%s<ret><offset hshift=200>%s</nowrap>", time.c_str(), log->messages[i].c_str());
        list->add_item(item, unsigned(-1));
    }
    if (count > 0)
        log->unread_msg_count = 0;
}

}  // namespace ui
}  // namespace morva
