// key binding texts: the game's 86 impulse names and the built-in game, editor and editor camera binding sets
#include "game/screens/key_bindings.h"

#include "host_api/inp_records.h"

namespace morva {

namespace {

// Holds the constant data behind the key bindings: a table pairing impulse numbers with names, and
// three texts that bind keys to those names. The texts are joined at compile time from adjacent
// literals and shared macros, so every piece needs its own line break and each block its closing
// brace. They refer to impulses by name alone, so renaming a table entry means changing each text
// that uses it. The data is local to the file and leaves it through two functions; bindings_create
// asks for the text of each set and parses it into that set's pool.
const inp_impulse_name_t impulses[GAME_IMPULSE_COUNT + 1] = {
    {50, "edit_1"}, {51, "edit_2"}, {52, "edit_3"}, {53, "edit_4"}, {54, "edit_5"}, {55, "edit_6"},
    {56, "edit_7"}, {57, "edit_8"}, {58, "edit_9"}, {59, "edit_10"}, {60, "edit_11"}, {61, "edit_12"},
    {62, "edit_13"}, {63, "edit_14"}, {64, "edit_15"}, {65, "edit_16"}, {66, "edit_17"}, {67, "edit_18"},
    {68, "edit_19"}, {69, "edit_20"}, {70, "edit_21"}, {71, "edit_22"}, {72, "edit_23"}, {73, "edit_24"},
    {74, "edit_25"}, {75, "edit_26"}, {76, "edit_27"}, {77, "edit_28"}, {78, "edit_29"}, {79, "edit_30"},
    {80, "edit_31"},
    {90, "bugreport"}, {91, "teleport"}, {141, "camera_debug"},
    {100, "forward"}, {101, "backward"}, {102, "left"}, {103, "right"}, {104, "up"}, {105, "down"},
    {110, "mleft"}, {111, "mright"}, {112, "mlookup"}, {113, "mlookdown"}, {114, "mleftbut"}, {115, "mrightbut"},
    {116, "mwheelup"}, {117, "mwheeldown"},
    {124, "backspace"}, {125, "parkingbrake"}, {126, "motorbrake"}, {107, "cancel"},
    {130, "camera1"}, {131, "camera2"}, {132, "camera3"}, {133, "camera4"}, {134, "camera5"}, {135, "camera6"},
    {136, "camera7"}, {137, "camera8"}, {138, "camera9"},
    {145, "show_mirrors"}, {146, "show_hud"}, {147, "notebook"}, {148, "help"}, {106, "activate"},
    {142, "cam_cycle"}, {143, "cam_back"}, {150, "gearup"}, {151, "geardown"}, {152, "light"},
    {153, "lblinker"}, {154, "rblinker"}, {155, "attach"}, {157, "cruise_ctrl"}, {158, "start_engine"},
    {159, "ingame_hud"}, {160, "nav_map"}, {161, "radio"}, {162, "hud_mirror"}, {163, "horn"},
    {164, "4wayflasher"}, {165, "voice"}, {166, "wipers"}, {167, "lookleft"}, {168, "lookright"},
    {0, nullptr},
};

// The console key, in every set.
#define CONSOLE_KEY "  def grave { command:\"ui t console:system_02\" privileged:1 }\n"
// The mouse directions, in every set.
#define MOUSE_LOOK                                \
    "  def mouseup { impulse:\"mlookdown\" }\n"       \
    "  def mousedown { impulse:\"mlookup\" }\n"       \
    "  def mouseleft { impulse:\"mleft\" }\n"         \
    "  def mouseright { impulse:\"mright\" }\n"
// The editor's wheel, page and arrow keys.
#define EDITOR_MOVES                              \
    "  def mousewheelup { impulse:\"mwheelup\" }\n"   \
    "  def mousewheeldown { impulse:\"mwheeldown\" }\n" \
    "  def pgup { impulse:\"up\" }\n"                 \
    "  def pgdn { impulse:\"down\" }\n"               \
    "  def uarrow { impulse:\"forward\" }\n"          \
    "  def darrow { impulse:\"backward\" }\n"         \
    "  def larrow { impulse:\"left\" }\n"             \
    "  def rarrow { impulse:\"right\" }\n"

// Six impulses have two keys here, told apart by id 1 and 2: uarrow and w both give forward,
// lshift and rshift both give gearup. The mouse directions, grave, esc, key0, f9 and f11 carry no
// id. The shared mouse macro crosses the vertical axis, so mouseup gives mlookdown. Not every
// table name has a key: key1 to key6 select camera1 to camera6, key7 gives cam_cycle, and camera7
// to camera9 stay unbound.
const char* const game_set =
    "def commands {\n" CONSOLE_KEY
    "  def f10 { command:\"screenshot\" id:1 }\n"
    "}\n"
    "def impulses {\n" MOUSE_LOOK
    "  def uarrow { impulse:\"forward\" id:1 }\n"
    "  def w { impulse:\"forward\" id:2 }\n"
    "  def darrow { impulse:\"backward\" id:1 }\n"
    "  def s { impulse:\"backward\" id:2 }\n"
    "  def larrow { impulse:\"left\" id:1 }\n"
    "  def a { impulse:\"left\" id:2 }\n"
    "  def rarrow { impulse:\"right\" id:1 }\n"
    "  def d { impulse:\"right\" id:2 }\n"
    "  def numslash { impulse:\"lookleft\" id:1 }\n"
    "  def nummultiply { impulse:\"lookright\" id:1 }\n"
    "  def lshift { impulse:\"gearup\" id:1 }\n"
    "  def rshift { impulse:\"gearup\" id:2 }\n"
    "  def lctrl { impulse:\"geardown\" id:1 }\n"
    "  def rctrl { impulse:\"geardown\" id:2 }\n"
    "  def e { impulse:\"start_engine\" id:1 }\n"
    "  def space { impulse:\"parkingbrake\" id:1 }\n"
    "  def b { impulse:\"motorbrake\" id:1 }\n"
    "  def enter { impulse:\"activate\" id:1 }\n"
    "  def t { impulse:\"attach\" id:1 }\n"
    "  def n { impulse:\"notebook\" id:1 }\n"
    "  def f2 { impulse:\"show_mirrors\" id:1 }\n"
    "  def f3 { impulse:\"show_hud\" id:1 }\n"
    "  def m { impulse:\"nav_map\" id:1 }\n"
    "  def v { impulse:\"voice\" id:1 }\n"
    "  def lbracket { impulse:\"lblinker\" id:1 }\n"
    "  def rbracket { impulse:\"rblinker\" id:1 }\n"
    "  def f { impulse:\"4wayflasher\" id:1 }\n"
    "  def l { impulse:\"light\" id:1 }\n"
    "  def h { impulse:\"horn\" id:1 }\n"
    "  def p { impulse:\"wipers\" id:1 }\n"
    "  def c { impulse:\"cruise_ctrl\" id:1 }\n"
    "  def r { impulse:\"radio\" id:1 }\n"
    "  def key1 { impulse:\"camera1\" id:1 }\n"
    "  def key2 { impulse:\"camera2\" id:1 }\n"
    "  def key3 { impulse:\"camera3\" id:1 }\n"
    "  def key4 { impulse:\"camera4\" id:1 }\n"
    "  def key5 { impulse:\"camera5\" id:1 }\n"
    "  def key6 { impulse:\"camera6\" id:1 }\n"
    "  def key7 { impulse:\"cam_cycle\" id:1 }\n"
    "  def esc { impulse:\"cancel\" }\n"
    "  def key0 { impulse:\"camera_debug\" }\n"
    "  def f9 { impulse:\"teleport\" }\n"
    "  def f11 { impulse:\"bugreport\" }\n"
    "}\n";

// Each of edit_1 to edit_31 has exactly one key, and no key appears twice in the set, counting
// those from the macros. The keys are independent of the game set: e gives edit_1 here but
// start_engine there, and nav_map moves from m to f5 because m is taken by edit_2. Only f11 keeps
// its game meaning among the keys listed below. No entry in this set has an id.
const char* const editor_set =
    "def commands {\n" CONSOLE_KEY
    "}\n"
    "def impulses {\n" MOUSE_LOOK EDITOR_MOVES
    "  def e { impulse:\"edit_1\" }\n"
    "  def m { impulse:\"edit_2\" }\n"
    "  def d { impulse:\"edit_3\" }\n"
    "  def p { impulse:\"edit_4\" }\n"
    "  def n { impulse:\"edit_5\" }\n"
    "  def c { impulse:\"edit_6\" }\n"
    "  def f { impulse:\"edit_7\" }\n"
    "  def esc { impulse:\"edit_8\" }\n"
    "  def space { impulse:\"edit_9\" }\n"
    "  def s { impulse:\"edit_10\" }\n"
    "  def f1 { impulse:\"edit_11\" }\n"
    "  def h { impulse:\"edit_12\" }\n"
    "  def numminus { impulse:\"edit_13\" }\n"
    "  def numplus { impulse:\"edit_14\" }\n"
    "  def r { impulse:\"edit_15\" }\n"
    "  def i { impulse:\"edit_16\" }\n"
    "  def b { impulse:\"edit_17\" }\n"
    "  def key1 { impulse:\"edit_18\" }\n"
    "  def key2 { impulse:\"edit_19\" }\n"
    "  def key3 { impulse:\"edit_20\" }\n"
    "  def key4 { impulse:\"edit_21\" }\n"
    "  def key5 { impulse:\"edit_22\" }\n"
    "  def key6 { impulse:\"edit_23\" }\n"
    "  def key7 { impulse:\"edit_24\" }\n"
    "  def key8 { impulse:\"edit_25\" }\n"
    "  def a { impulse:\"edit_26\" }\n"
    "  def f7 { impulse:\"edit_27\" }\n"
    "  def key9 { impulse:\"edit_28\" }\n"
    "  def key0 { impulse:\"edit_29\" }\n"
    "  def g { impulse:\"edit_30\" }\n"
    "  def f3 { impulse:\"edit_31\" }\n"
    "  def f11 { impulse:\"bugreport\" }\n"
    "  def f5 { impulse:\"nav_map\" }\n"
    "}\n";

// Keeps the mouse, wheel, page and arrow entries of the editor set, but of its numbered impulses
// only edit_6, on the same key c. Other editor keys, esc and space among them, have no entry here.
const char* const editor_camera_set =
    "def commands {\n" CONSOLE_KEY
    "}\n"
    "def impulses {\n" MOUSE_LOOK EDITOR_MOVES
    "  def c { impulse:\"edit_6\" }\n"
    "}\n";

#undef CONSOLE_KEY
#undef MOUSE_LOOK
#undef EDITOR_MOVES

}  // namespace

// The pointer carries no length, but the table closes with an entry of number 0 and a null name,
// for which the array has one element more than GAME_IMPULSE_COUNT. The numbers are not in
// ascending order (141 follows 91, 107 follows 126), so a lookup by number has to scan.
const inp_impulse_name_t* game_impulse_table()
{
    return impulses;
}

// The texts are string literals that live as long as the program, so a caller must not free them.
const char* binding_set_text(binding_set_t set)
{
    switch (set) {
    case BINDINGS_GAME:
        return game_set;
    case BINDINGS_EDITOR:
        return editor_set;
    case BINDINGS_EDITOR_CAMERA:
        return editor_camera_set;
    // BINDINGS_USER ends here, having no built-in text. bindings_create takes the null as a reason
    // to skip parsing, which leaves that set empty for the player's own file.
    default:
        return nullptr;
    }
}

}  // namespace morva
