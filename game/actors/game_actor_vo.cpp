// voice-overs of the player's truck: the event timer, the numbered menu, the lines with their subtitles and the other drivers' replies
#include "game/actors/game_actor_vo.h"

#include <ctime>

#include "game/actors/actor_common.h"
#include "game/commands/game_cvars.h"
#include "game/management/base_ctrl.h"
#include "game/management/voice_overs.h"
#include "game/module/game_localisation.h"
#include "game/scene/environment.h"
#include "game/ui/widgets/text.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_load.h"
#include "mvshared/ui/window.h"

namespace morva {

namespace {

// The first and every later spontaneous event comes this many seconds plus up to the
// spread after the timer starts; a line playing when the timer runs out puts it back by
// the least wait.
constexpr float EVENT_LEAST_WAIT = 80.0f;
constexpr float EVENT_SPREAD = 280.0f;
// A subtitle stays this much longer than its line.
constexpr float SUBTITLE_MARGIN = 0.5f;
// Seconds of quiet between the end of one line and the reply that waited for it.
constexpr float REACTION_DELAY = 1.2f;
// Below this draw a reply or an answer is not said.
constexpr float SILENCE_CHANCE = 0.1f;
// pick_speaker: the share of female voices, then of the first male voice.
constexpr float FEMALE_CHANCE = 0.15f;
constexpr float FIRST_MALE_CHANCE = 0.1f;

// The menu text of each open state.
const char* const MENU_TEXTS[] = {
    "",
    "1. @@vom_weather_ask@@<br>2. @@vom_weather_answ@@<br>3. @@vom_traffic_ask@@<br>4. @@vom_traffic_answ@@<br>"
    "5. @@vom_generic_reply@@<br>6. @@vom_generic_comment@@",
    "1. @@vom_weather_nice@@<br>2. @@vom_weather_rain_l@@<br>3. @@vom_weather_rain_h@@<br>4. @@vom_weather_snow@@<br>",
    "1. @@vom_traffic_light@@<br>2. @@vom_traffic_medium@@<br>3. @@vom_traffic_heavy@@<br>4. @@vom_traffic_cops@@<br>",
};
// The values of menu_state, each the index of its text in MENU_TEXTS; 0 is the closed menu.
// show_menu takes MENU_TRAFFIC as the highest, so a further menu needs both a text and a new upper
// bound there.
constexpr int32_t MENU_MAIN = 1;
constexpr int32_t MENU_WEATHER = 2;
constexpr int32_t MENU_TRAFFIC = 3;

// The answers of the two answer menus, entries 1 to 4.
const uint32_t WEATHER_ANSWERS[] = {VO_WEATHER_NICE, VO_WEATHER_LIGHT_RAIN, VO_WEATHER_HEAVY_RAIN, VO_WEATHER_SNOW};
// Both tables keep the order of their menu texts, since handle_input indexes them with the entry
// less one: entry 4 of the traffic menu is VO_TRAFFIC_POLICE.
const uint32_t TRAFFIC_ANSWERS[] = {VO_TRAFFIC_LIGHT, VO_TRAFFIC_MEDIUM, VO_TRAFFIC_HEAVY, VO_TRAFFIC_POLICE};

const char* const DEFINITION_PATH = "/script/%s/voice/definition.vkt";

// The two text widgets take their text through different calls, so the descriptor is tested before
// each cast. A view of another kind keeps what it shows.
void set_view_text(ui::view_u* view, const string& text)
{
    if (!view)
        return;
    if (unit_system_t::inherits_from(view->get_descriptor(), &ui::text_common_u::unit_descriptor))
        static_cast<ui::text_common_u*>(view)->set_text(text);
    else if (unit_system_t::inherits_from(view->get_descriptor(), &ui::text_u::unit_descriptor))
        static_cast<ui::text_u*>(view)->set_zml(text, true);
}

void show_view(ui::view_u* view, bool on)
{
    if (view)
        view->show(on);
}

// The rain and snow of the current world's environment; none without one.
void precipitation(float* rain, float* snow)
{
    *rain = *snow = 0.0f;
    base_ctrl_u* world = base_ctrl_current();
    environment_u* environment = world ? world->environment.get() : nullptr;
    if (!environment || !environment->is_alive())
        return;
    *rain = environment->get_rain_intensity();
    *snow = environment->get_snow_intensity();
}

}  // namespace

MV_UNIT_DEFINE(game_actor_vo_u)

game_actor_vo_u::game_actor_vo_u(unit_system_t* system)
    : unit_base_t(system), voice_random(unsigned(time(nullptr)))
{
}

void game_actor_vo_u::destroy()
{
    hud_window.clear();
    voice_definition.clear();
    unit_base_t::destroy();
}

// Looked up anew at each use, because the window may be gone before this unit. The null given then
// is accepted by show_view and set_view_text, so the voices go on without a HUD.
ui::view_u* game_actor_vo_u::view(uint32_t id) const
{
    ui::window_u* window = hud_window.get();
    return window && window->is_alive() ? window->get(id, false) : nullptr;
}

// The window comes first, as hiding the menu and the subtitle finds the views through it. A draw
// of 0.5 puts the first event at 80 + 140 = 220 seconds.
void game_actor_vo_u::setup(ui::window_u* hud)
{
    hud_window.set(hud);
    load_definition(game_vars::g_lang.get_text());
    show_menu(false);
    show_subtitle(string::EMPTY, 0.0f);
    event_time = EVENT_LEAST_WAIT + voice_random.rand_f() * EVENT_SPREAD;
}

// The old set goes before the language is checked, so a refused name leaves no set at all, and say
// then does nothing.
void game_actor_vo_u::load_definition(const char* language)
{
    voice_definition.clear();
    if (!is_plain_path_component(language)) {
        error("[game] No voice-overs for the language '%s': a language is one plain folder name.",
              language ? language : "");
        return;
    }
    string_dyn_t<> path;
    if (!path.printf(DEFINITION_PATH, language))
        return;
    // The loader reports a file it cannot open or that holds no voice-over set.
    voice_definition.set(
        static_cast<voice_overs_u*>(load_unit_tree(path, &voice_overs_u::unit_descriptor).take()));
}

// The order matters: a line that ends in this frame clears its flag before the event timer and the
// replies look at it. Replies come after the input, so an answer the player has just started makes
// the reply wait instead of being spoken over.
void game_actor_vo_u::update(float dt)
{
    if (voice_flags & VO_LINE_PLAYING) {
        line_time -= dt;
        if (line_time <= 0.0f) {
            line_time = 0.0f;
            show_subtitle(string::EMPTY, 0.0f);
            voice_flags &= ~VO_LINE_PLAYING;
        }
    }
    event_time -= dt;
    if (event_time <= 0.0f) {
        if (voice_flags & VO_LINE_PLAYING) {
            event_time = EVENT_LEAST_WAIT;
        } else {
            // A question the player has left unanswered does not hold up the next event, but a
            // reply still owed does. The timer is drawn again in either case.
            if (pending_reaction == VO_NOTHING || pending_reaction == VO_ASKED_WEATHER ||
                pending_reaction == VO_ASKED_TRAFFIC)
                start_random_event();
            event_time = voice_random.rand_f() * EVENT_SPREAD + EVENT_LEAST_WAIT;
        }
    }
    handle_input();
    update_replies(dt);
}

// Lines of the player and of the other drivers both pass through here, so a driver who speaks up
// also closes a menu the player has open. Without a voice set nothing changes, and the menu stays
// open.
void game_actor_vo_u::say(uint32_t category, uint32_t speaker)
{
    voice_overs_u* definition = voice_definition.get();
    if (!definition || !definition->is_alive())
        return;
    float length = 0.0f;
    const string& text = definition->play(&length, category, speaker);
    show_subtitle(text, length);
    menu_state = 0;
    show_menu(false);
}

// An empty text only hides the view and leaves the playing flag and the timer alone; update clears
// the flag itself.
void game_actor_vo_u::show_subtitle(const string& text, float duration)
{
    ui::view_u* subtitle = view(VO_VIEW_SUBTITLE);
    if (text.is_empty()) {
        show_view(subtitle, false);
        return;
    }
    // With subtitles switched off the line is still timed, since the flag and line_time are what
    // keep other lines from starting over it. A line of 3 seconds holds them back for 3.5.
    const bool shown = game_vars::g_subtitles.get_int() != 0;
    if (shown)
        set_view_text(subtitle, text);
    show_view(subtitle, shown);
    voice_flags |= VO_LINE_PLAYING;
    line_time = duration + SUBTITLE_MARGIN;
}

// menu_state has to be set before the call, because the text is chosen by it.
void game_actor_vo_u::show_menu(bool show)
{
    show_view(view(VO_VIEW_MENU_PANEL), show);
    if (show && menu_state > 0 && menu_state <= MENU_TRAFFIC)
        set_view_text(view(VO_VIEW_MENU_TEXT), string(MENU_TEXTS[menu_state]));
}

// Speakers 3 and 4 share 15% of the draws. Of the other 85% a tenth goes to speaker 1, which is
// 8.5% of the whole, and speaker 2 gets the remaining 76.5%.
uint32_t game_actor_vo_u::pick_speaker()
{
    if (voice_random.rand_f() < FEMALE_CHANCE)
        return 3 + voice_random.rand_u(2);
    return voice_random.rand_f() < FIRST_MALE_CHANCE ? 1u : 2u;
}

// A question keeps its speaker in pending_speaker, so that the reply to the player's answer comes
// in the same voice; -1 has update_replies draw one.
void game_actor_vo_u::start_random_event()
{
    switch (voice_random.rand_u(3)) {
        case 0: {
            const uint32_t speaker = pick_speaker();
            pending_speaker = int32_t(speaker);
            say(VO_WEATHER_QUESTION, speaker);
            pending_reaction = VO_ASKED_WEATHER;
            break;
        }
        case 1: {
            const uint32_t speaker = pick_speaker();
            pending_speaker = int32_t(speaker);
            say(VO_TRAFFIC_QUESTION, speaker);
            pending_reaction = VO_ASKED_TRAFFIC;
            break;
        }
        default:
            say(VO_GENERIC_COMMENT, pick_speaker());
            pending_speaker = -1;
            break;
    }
}

// The lowest pressed entry wins. Each key is asked before chosen is tested, so the presses of the
// others are taken too: with 2 and 5 pressed the result is 2, and 5 does not choose in a later
// frame.
uint32_t game_actor_vo_u::chosen_entry()
{
    uint32_t chosen = 0;
    for (uint32_t i = 0; i < VO_MENU_ENTRIES; ++i)
        if (actor::impulse_pressed(IMPULSE_VO_ENTRY_FIRST + int32_t(i)) && chosen == 0)
            chosen = i + 1;
    return chosen;
}

// Call it after the answer is said. With no question open, half of the answers draw a generic
// reply from a new voice. Otherwise the asker replies: a weather answer to a weather question
// leads to VO_REPLY, the same answer to a traffic question to VO_REPLY_UNFIT. A reply already
// pending stays as it is.
void game_actor_vo_u::after_answer(int32_t fitting_question, int32_t other_question)
{
    if (pending_reaction == VO_NOTHING) {
        if (voice_random.rand_f() < 0.5f) {
            pending_reaction = VO_REPLY;
            pending_speaker = -1;
        }
    } else if (pending_reaction == fitting_question) {
        pending_reaction = VO_REPLY;
    } else if (pending_reaction == other_question) {
        pending_reaction = VO_REPLY_UNFIT;
    }
}

void game_actor_vo_u::handle_input()
{
    if (actor::impulse_pressed(IMPULSE_VOICE)) {
        if (menu_state == 0) {
            menu_state = MENU_MAIN;
            show_menu(true);
            // An entry key pressed before the menu opened does not choose in it.
            chosen_entry();
        } else {
            menu_state = 0;
            show_menu(false);
        }
        // The voice key uses up the frame; it closes an answer menu outright instead of going back
        // to the main one.
        return;
    }
    // The entry keys are the camera keys: only an open menu takes their presses.
    if (menu_state == 0)
        return;
    const uint32_t entry = chosen_entry();
    if (entry == 0)
        return;
    if (menu_state == MENU_MAIN) {
        switch (entry) {
            case 1:
                say(VO_WEATHER_QUESTION, VO_PLAYER_SPEAKER);
                // Set over whatever was pending, so asking a question of one's own drops a
                // driver's open question.
                pending_reaction = VO_ANSWER_WEATHER;
                break;
            case 2:
                menu_state = MENU_WEATHER;
                show_menu(true);
                break;
            case 3:
                say(VO_TRAFFIC_QUESTION, VO_PLAYER_SPEAKER);
                pending_reaction = VO_ANSWER_TRAFFIC;
                break;
            case 4:
                menu_state = MENU_TRAFFIC;
                show_menu(true);
                break;
            // A generic reply leaves pending_reaction alone, so a driver's question can still be
            // answered afterwards.
            case 5:
                say(VO_GENERIC_REPLY, VO_PLAYER_SPEAKER);
                break;
            default:
                say(VO_GENERIC_COMMENT, VO_PLAYER_SPEAKER);
                // A comment made in place of an answer counts as an unfit one, and the driver who
                // asked replies to it.
                if (pending_reaction == VO_ASKED_WEATHER || pending_reaction == VO_ASKED_TRAFFIC) {
                    pending_reaction = VO_REPLY_UNFIT;
                } else {
                    pending_reaction = VO_REPLY;
                    pending_speaker = -1;
                }
                break;
        }
        return;
    }
    // The answer tables hold four entries, so a higher key is ignored and the menu stays open.
    if (entry > 4)
        return;
    if (menu_state == MENU_WEATHER) {
        say(WEATHER_ANSWERS[entry - 1], VO_PLAYER_SPEAKER);
        after_answer(VO_ASKED_WEATHER, VO_ASKED_TRAFFIC);
    } else if (menu_state == MENU_TRAFFIC) {
        say(TRAFFIC_ANSWERS[entry - 1], VO_PLAYER_SPEAKER);
        after_answer(VO_ASKED_TRAFFIC, VO_ASKED_WEATHER);
    }
}

// Says the reply owed to the last exchange, at most one a call. While a line plays the reply is
// marked as waiting; the delay then runs only once the line is over.
void game_actor_vo_u::update_replies(float dt)
{
    if (voice_flags & VO_WAITING) {
        if (voice_flags & VO_LINE_PLAYING)
            return;
        reaction_delay -= dt;
        if (reaction_delay > 0.0f)
            return;
        // Reloaded here for the next wait, as setting VO_WAITING does not touch the delay.
        reaction_delay = REACTION_DELAY;
        voice_flags &= ~VO_WAITING;
    }
    // This rests on the numeric order of the reactions: whatever lies between these two is spoken
    // below, so a new value must be placed with that in mind.
    if (pending_reaction < VO_ANSWER_WEATHER || pending_reaction > VO_REPLY_UNFIT)
        return;
    if (voice_flags & VO_LINE_PLAYING) {
        voice_flags |= VO_WAITING;
        return;
    }
    switch (pending_reaction) {
        case VO_ANSWER_WEATHER: {
            float rain = 0.0f, snow = 0.0f;
            precipitation(&rain, &snow);
            // One of the two is drawn, so the answer need not match the sky: in dry weather a
            // driver may report light rain. Any rain at all, 0.1 or 0.9, gives the same pair, and
            // rain goes before snow.
            uint32_t pair[2] = {VO_WEATHER_NICE, VO_WEATHER_LIGHT_RAIN};
            if (rain > 0.0f) {
                pair[0] = VO_WEATHER_LIGHT_RAIN;
                pair[1] = VO_WEATHER_HEAVY_RAIN;
            } else if (snow > 0.0f) {
                pair[0] = VO_WEATHER_NICE;
                pair[1] = VO_WEATHER_SNOW;
            }
            const uint32_t category = pair[voice_random.rand_u(2)];
            if (voice_random.rand_f() > SILENCE_CHANCE)
                say(category, pick_speaker());
            break;
        }
        case VO_ANSWER_TRAFFIC: {
            // Draws from four consecutive categories beginning with VO_TRAFFIC_POLICE, so their
            // numbering matters. The real traffic is not looked at.
            const uint32_t category = VO_TRAFFIC_POLICE + voice_random.rand_u(4);
            if (voice_random.rand_f() > SILENCE_CHANCE)
                say(category, pick_speaker());
            break;
        }
        default:
            if (voice_random.rand_f() > SILENCE_CHANCE) {
                const uint32_t speaker = pending_speaker < 0 ? pick_speaker() : uint32_t(pending_speaker);
                say(pending_reaction == VO_REPLY_UNFIT ? VO_UNFIT_REPLY : VO_GENERIC_REPLY, speaker);
            }
            break;
    }
    // Cleared after a silent draw as well, so a reply that was not said is not tried again.
    pending_reaction = VO_NOTHING;
}

}  // namespace morva
