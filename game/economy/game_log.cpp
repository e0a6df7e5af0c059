// event log: the attribute table, the pager sound and the one writer of the log
#include "game/economy/game_log.h"

#include <cinttypes>

#include "game/economy/economy.h"
#include "host_api/host_api_binder.h"
#include "morvane/sound_unit.h"

namespace morva {

namespace {

const char PAGER_SOUND[] = "/sound/ui/pager.ogg";
// The pager's tag: heard whatever the current tag.
constexpr int32_t PAGER_TAG = -1;

}  // namespace

MV_UNIT_DEFINE(game_log_u,
               MV_ATTR(unread_msg_count, UA_UINT, nullptr),
               MV_ATTR(event_time, UA_UINT_ARRAY, nullptr),
               MV_ATTR(messages, UA_TEXT_ARRAY, nullptr))

game_log_u::game_log_u(unit_system_t* system) : unit_t(system)
{
    sound_u* pager = _snd_create ? _snd_create(string(PAGER_SOUND), 0, PAGER_TAG) : nullptr;
    if (pager && !m_pager.set(pager))
        unit_base_t::destroy_unowned(pager);
}

void game_log_u::destroy()
{
    m_economy.clear();
    m_pager.clear();
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

void game_log_u::set_economy(economy_u* economy)
{
    m_economy.set(economy);
}

sound_u* game_log_u::get_pager() const
{
    return m_pager.get();
}

void game_log_u::add_message(const char* text, uint32_t colour)
{
    // Trimmed before the new line: the log holds at most one line more than it keeps.
    if (messages.count() > GAME_LOG_KEPT) {
        messages.remove(0);
        if (event_time.count())
            event_time.remove(0);
    }
    const economy_u* economy = m_economy.get();
    event_time.append(economy ? economy->game_time : 0);
    if (unread_msg_count < GAME_LOG_UNREAD_MAX)
        ++unread_msg_count;
    else
        unread_msg_count = GAME_LOG_UNREAD_MAX;
    string_dyn_t<> line;
    line.printf("<color value=%" PRIx32 ">%s", colour, text ? text : "");
    messages.append(line);
    sound_u* pager = m_pager.get();
    if (economy && economy->difficulty_level != 0 && pager && !pager->is_playing())
        pager->play();
}

}  // namespace morva
