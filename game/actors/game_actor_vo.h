// voice-overs of the player's truck: radio chatter with other drivers, asked and answered through a small numbered menu, every line a sound with its subtitle
#pragma once
#include <cstdint>

#include "mvcore/random/random.h"
#include "mvcore/strings/string.h"
#include "mvcore/units/unit_declare.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class voice_overs_u;

namespace ui {
class view_u;
class window_u;
}  // namespace ui

// The views of the heads-up window the voice-overs use.
constexpr uint32_t VO_VIEW_MENU_PANEL = 800;
constexpr uint32_t VO_VIEW_MENU_TEXT = 810;
constexpr uint32_t VO_VIEW_SUBTITLE = 820;

// The impulses: the menu key, and the six entries (the camera keys 1 to 6).
constexpr int32_t IMPULSE_VOICE = 165;
constexpr int32_t IMPULSE_VO_ENTRY_FIRST = 130;
constexpr uint32_t VO_MENU_ENTRIES = 6;

// Categories of lines: the tables of the voice-over definition.
enum vo_category_t : uint32_t {
    VO_UNFIT_REPLY = 0,
    VO_GENERIC_COMMENT = 1,
    VO_GENERIC_REPLY = 2,
    VO_TRAFFIC_POLICE = 3,
    VO_TRAFFIC_LIGHT = 4,
    VO_TRAFFIC_MEDIUM = 5,
    VO_TRAFFIC_HEAVY = 6,
    VO_TRAFFIC_QUESTION = 7,
    VO_WEATHER_HEAVY_RAIN = 8,
    VO_WEATHER_LIGHT_RAIN = 9,
    VO_WEATHER_NICE = 10,
    VO_WEATHER_SNOW = 11,
    VO_WEATHER_QUESTION = 12,
};

// What is still to come after a line.
enum vo_reaction_t : int32_t {
    VO_NOTHING = 0,
    VO_ANSWER_WEATHER = 1,   // the player asked about the weather: another driver answers
    VO_ANSWER_TRAFFIC = 2,   // the player asked about the traffic: another driver answers
    VO_REPLY = 3,            // the other driver replies
    VO_REPLY_UNFIT = 4,      // the other driver replies to an answer that does not fit
    VO_ASKED_WEATHER = 5,    // another driver asked about the weather: the player may answer
    VO_ASKED_TRAFFIC = 6,    // another driver asked about the traffic: the player may answer
};

// voice_flags bits.
constexpr uint32_t VO_LINE_PLAYING = 1;
constexpr uint32_t VO_WAITING = 2;

// The player always speaks as speaker 1; 1 and 2 are male voices, 3 and 4 female ones.
constexpr uint32_t VO_PLAYER_SPEAKER = 1;

// Radio chatter between the player and other drivers. The heads-up display owns one: it
// calls setup with its window (views 800 menu panel, 810 menu text, 820 subtitle) when it
// starts and update with the frame time every frame while the game runs. From time to time
// another driver asks about the weather or the traffic or makes a comment; the player
// opens a numbered menu with the voice key to ask, answer or comment, and the other side
// answers after a pause. The lines come from the voice-over definition of the language.
class game_actor_vo_u : public unit_base_t {
    MV_UNIT_CLASS_CORE(game_actor_vo_u, unit_base_t)
public:
    explicit game_actor_vo_u(unit_system_t* system);
    // Lets go of the window and the definition, then the base.
    void destroy() override;

    // Binds the window, loads the definition of the language in "g_lang", hides the menu,
    // clears the subtitle and sets the first event 80 to 360 s ahead.
    void setup(ui::window_u* hud);
    // One frame: the playing line, the event timer, the keys, then the replies.
    void update(float dt);
    // Loads "/script/<language>/voice/definition.vkt" in place of the held definition; a
    // language that is not one plain folder name, a missing file or a file without a
    // voice-over set leaves none (reported), and then nothing is said.
    void load_definition(const char* language);

    ref_ptr_t<ui::window_u> hud_window;
    owner_ptr_t<voice_overs_u> voice_definition;
    // Every random choice; seeded with the time at creation (tests seed it themselves).
    random_mt_t voice_random;
    int32_t menu_state = 0;  // 0 closed, 1 main menu, 2 weather answers, 3 traffic answers
    int32_t pending_reaction = VO_NOTHING;
    uint32_t voice_flags = 0;
    float line_time = 0.0f;       // s the current line still plays
    float event_time = 0.0f;      // s until the next spontaneous event
    float reaction_delay = 1.2f;  // s between a line and the reaction
    int32_t pending_speaker = -1;  // the expected reply's speaker; -1 any

private:
    ui::view_u* view(uint32_t id) const;
    // A line of the category by the speaker, with its subtitle; the menu closes. Nothing
    // without a definition.
    void say(uint32_t category, uint32_t speaker);
    void show_subtitle(const string& text, float duration);
    void show_menu(bool show);
    void start_random_event();
    void update_replies(float dt);
    void handle_input();
    // The entry (1 to 6) chosen this frame, or 0; every entry key's press is taken.
    uint32_t chosen_entry();
    uint32_t pick_speaker();
    // The player's answer of the state's menu has been said: what the other side does.
    void after_answer(int32_t fitting_question, int32_t other_question);
};

}  // namespace morva
