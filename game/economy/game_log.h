// event log: the career's lines of marked-up text, each with the game time it was written at
#pragma once
#include <cstdint>

#include "mvcore/units/unit_declare.h"

namespace morva {

class economy_u;
class sound_u;

// Colours of the log's lines (red in the lowest byte, alpha in the highest).
constexpr uint32_t LOG_GREY = 0xFF727272u;   // deliveries, hiring, loans, sales
constexpr uint32_t LOG_MONEY = 0xFFFF2020u;  // deposits, withdrawals, garage sales
constexpr uint32_t LOG_ALERT = 0xFF2020FFu;  // missing money, game over, warnings
constexpr uint32_t LOG_DRIVER = 0xFF008000u; // the hired drivers' business

// The most lines the log keeps before a new one (it then holds one more), and the most
// unread messages it counts.
constexpr unsigned GAME_LOG_KEPT = 500;
constexpr uint32_t GAME_LOG_UNREAD_MAX = 500;

// The career's event log: every money movement, fine, salary, delivery, hiring and firing
// as one line of marked-up text in its colour, with the game time it happened at.
class game_log_u : public unit_t {
    MV_UNIT_CLASS_CORE(game_log_u, unit_t)
public:
    // Creates the pager sound "/sound/ui/pager.ogg" (none when the host makes none).
    explicit game_log_u(unit_system_t* system);
    // Lets go of the economy and the pager sound, then the attributes.
    void destroy() override;

    // The only writer: drops the oldest line when more than 500 are held, then appends
    // "<color value=...>" with the colour in hex and the text, at the economy's game time,
    // counts it unread (at most 500) and sounds the pager unless the game is a single
    // delivery or the pager plays already.
    void add_message(const char* text, uint32_t colour);
    // The economy whose clock and difficulty the log reads; set after loading.
    void set_economy(economy_u* economy);
    sound_u* get_pager() const;

    uint32_t unread_msg_count = 0;
    array_dyn_t<uint32_t> event_time;      // game minutes of each line
    array_dyn_t<string_dyn_t<>> messages;  // oldest first

private:
    ref_ptr_t<economy_u> m_economy;
    owner_ptr_t<sound_u> m_pager;
};

}  // namespace morva
