// interface manager: classes, focus, modal windows and filters, deferred operations, pointers, the "ui" command and the event ring
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/cmd/cmd.h"
#include "ui_test_support.h"

using namespace morva;
using namespace ui_test;

namespace {

// Hides its own window when the mouse enters it and notes what the manager showed then.
class hider_handler_u : public rec_handler_u {
    MV_UNIT_CLASS(hider_handler_u, rec_handler_u)
public:
    bool handle(ui::view_u* view, ui::action_type_t code, ui::act_param_t* param) override
    {
        // The comparison with the linked window keeps the hide from being asked again when a child
        // view is entered.
        if (code == ui::act_mouse_enter && view == window_link.get()) {
            ui::whide(window_link.get());
            // The note is taken right after the hide request, while the dispatch is still running.
            // A hide that took effect at once would lower the visible count in this text.
            g_log.push_back("hide asked, visible " + std::to_string(ui::visible_count()) + ", deferred " +
                            std::to_string((window_link->window_flags & ui::WF_DEFERRED) != 0));
        }
        // The base handler still gets the event, so the usual log entries appear for this window
        // too.
        return rec_handler_u::handle(view, code, param);
    }
};

// Notes the key codes its window receives.
class key_handler_u : public rec_handler_u {
    MV_UNIT_CLASS(key_handler_u, rec_handler_u)
public:
    bool handle(ui::view_u*, ui::action_type_t code, ui::act_param_t* param) override
    {
        // Only the low 16 bits of the value are taken as the key code; what the upper bits carry
        // is left out of the note.
        if (code == ui::act_key_down)
            g_log.push_back("key " + std::to_string(param->value & 0xFFFF));
        // The base handler is not called, so this class adds nothing but key notes to the log.
        return false;
    }
};

MV_UNIT_DEFINE(hider_handler_u)
MV_UNIT_DEFINE(key_handler_u)

class manager_fixture_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        // Window files name their handler by type, so both classes have to be in the bank before a
        // test loads a file with "hider_handler" or "key_handler".
        hider_handler_u::register_class(*bank);
        key_handler_u::register_class(*bank);
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/ui_manager_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fs_init_roots();
        device = std::make_unique<dir_device_t>(string(dir.c_str()), false);
        // With the directory mounted at the root, a file written to dir + "/w1.vkt" opens as
        // "/w1.vkt".
        ASSERT_TRUE(ufs_mount_device(device.get(), "/", 100));
    }
    void TearDown() override
    {
        // The order matters: the windows go first, while the manager they must leave still exists,
        // and the device is unmounted before the file system roots are shut down. The directory is
        // deleted last, when nothing is mounted on it any more.
        windows.clear();
        ui_fixture_t::TearDown();
        ufs_unmount_device(device.get());
        fs_shutdown_roots();
        // The overload with an error code does not throw, so a failed cleanup cannot break the
        // teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Writes a window file whose window has the id (and the handler type) and returns its path.
    std::string file(unsigned id, const char* handler = "rec_handler", const std::string& extra = "")
    {
        // Nameless units, as window files hold them, so one file loads more than once.
        char w[32], h[32];
        // The id forms the middle part in hexadecimal: id 10 gives "_nameless.000A.0001" for the
        // window and "_nameless.000A.0002" for its handler.
        snprintf(w, sizeof w, "_nameless.%04X.0001", id);
        snprintf(h, sizeof h, "_nameless.%04X.0002", id);
        // Window and handler point at each other, through window_handler here and window_link
        // below. With a null handler the link is written as "null" and no handler unit follows.
        // The extra text lands inside the window's braces, so it can set further fields.
        std::string text = std::string("VktNunit\n{\nui::window : ") + w + " {\n window_handler: " + (handler ? h : "null") +
                           "\n my_children: 0\n id: " + std::to_string(id) + "\n" + extra + "}\n";
        if (handler)
            text += std::string(handler) + " : " + h + " {\n window_link: " + w + "\n}\n";
        std::string path = "/w" + std::to_string(id) + ".vkt";
        std::ofstream(dir + path) << text << "}\n";
        return path;
    }
    // Inserts a window of that id; the fixture keeps it.
    ui::window_u* insert(unsigned id, unsigned flags, const char* window_class = "",
                         const char* handler = "rec_handler", const std::string& extra = "")
    {
        // The id decides both the file and the window name: id 2 writes "/w2.vkt" and inserts
        // "w2". Using an id twice writes over the earlier file.
        std::string path = file(id, handler, extra);
        windows.emplace_back();
        // The owner pointer in the vector keeps the window alive until the vector is cleared;
        // callers get a plain pointer that is valid only that long.
        windows.back().set(ui::winsert(string(window_class), string(("w" + std::to_string(id)).c_str()), flags,
                                       string(path.c_str())));
        return windows.back().get();
    }
    // Insertion alone leaves a window hidden, so showing it is a second step. The window shown
    // last comes to the front, unless window flags say otherwise.
    ui::window_u* shown(unsigned id, unsigned flags, const char* window_class = "",
                        const char* handler = "rec_handler")
    {
        ui::window_u* w = insert(id, flags, window_class, handler);
        ui::wshow(w, 0);
        return w;
    }
    void run(std::vector<std::string> words)
    {
        // The first word is the command's own name and stays in the arguments.
        cmd_fn_param_t param{};
        for (const std::string& w : words)
            param.args.append(string(w.c_str()));
        // The command returns CMD_DONE even when it refuses its arguments or finds no window, so
        // tests see a failure through the messages alone.
        EXPECT_EQ(ui::command(param), CMD_DONE);
    }
    // Queues and dispatches in one go, so operations put off during the dispatch are complete when
    // this returns.
    void dispatch(ui::event_t e)
    {
        manager->queue_event(e);
        manager->dispatch_events();
    }

    std::string dir;
    std::unique_ptr<dir_device_t> device;
    std::vector<owner_ptr_t<ui::window_u>> windows;
};

TEST_F(manager_fixture_t, a_second_window_of_a_class_hides_the_first)
{
    ui::window_u* first = shown(1, 0, "menu");
    ui::window_u* other = shown(2, 0, "hud");
    ui::window_u* second = shown(3, 0, "menu");
    ASSERT_TRUE(first && other && second) << messages.all();
    // Three windows were shown but two remain: showing the second "menu" sent the first to the
    // hidden list. The "hud" window is of another class and is untouched. Index 0 is the frontmost
    // window.
    EXPECT_EQ(ui::visible_count(), 2u);
    EXPECT_EQ(ui::visible_at(0), second);
    EXPECT_EQ(ui::visible_at(1), other);
    EXPECT_FALSE(first->is_visible());
    EXPECT_EQ(ui::wget("menu", "", false), first);  // the hidden list is searched first
    EXPECT_EQ(ui::wget("menu", nullptr, true), second);
    EXPECT_EQ(ui::wfocused(), second);
}

TEST_F(manager_fixture_t, a_window_without_focus_gets_no_mouse_events_and_is_never_focused)
{
    ui::window_u* plain = shown(1, 0);
    ui::window_u* shy = shown(2, ui::WF_NO_FOCUS);
    ASSERT_TRUE(plain && shy);
    // Being in front and having the focus are separate: window 2 was shown last and leads the
    // list, yet the focus stays with window 1.
    EXPECT_EQ(ui::visible_at(0), shy);
    EXPECT_EQ(ui::wfocused(), plain);
    dispatch(mouse(500, 400));
    EXPECT_EQ(count("1:16"), 1u);
    EXPECT_EQ(count("2:16"), 0u);
    ui::whide(plain);
    // Window 2 is still visible, but it cannot take the focus, so the focus ends up with no window
    // at all.
    EXPECT_EQ(ui::wfocused(), nullptr);
    EXPECT_EQ(count("0:31"), 1u);  // the old window hears of the change, with no new window

    // A topmost window without the flag keeps windows shown behind it from the focus.
    ui::window_u* top = shown(3, ui::WF_TOPMOST);
    EXPECT_EQ(ui::wfocused(), top);
    ui::window_u* under = shown(4, 0);
    // Window 4 was shown later, but the topmost window keeps index 0 and the newcomer goes in
    // behind it.
    EXPECT_EQ(ui::visible_at(0), top);
    EXPECT_EQ(ui::visible_at(1), under);
    EXPECT_EQ(ui::wfocused(), top);
}

TEST_F(manager_fixture_t, behind_a_modal_window_only_event_filters_get_mouse_events)
{
    // Each window is shown in front of the ones before it, so the mouse event travels 4, 3, 2, 1.
    // Window 4 refuses the focus: it gets nothing, and its modal flag has no effect. Window 3
    // takes the event and closes the way to those behind, except for window 2, which is a filter.
    ui::window_u* back = shown(1, 0);
    shown(2, ui::WF_EVENT_FILTER);
    shown(3, ui::WF_MODAL);
    shown(4, ui::WF_NO_FOCUS | ui::WF_MODAL);  // skipped: blocks nothing
    dispatch(mouse(500, 400));
    EXPECT_EQ(count("3:16"), 1u);
    EXPECT_EQ(count("2:16"), 1u);
    EXPECT_EQ(count("4:16"), 0u);
    EXPECT_EQ(count("1:16"), 0u);

    // Keys reach the focused window wherever it is.
    ui::wfocus(back);
    dispatch(key(30, true));
    EXPECT_EQ(count("1:7"), 1u);
}

TEST_F(manager_fixture_t, hiding_during_dispatch_waits_until_every_window_had_the_event)
{
    ui::window_u* back = shown(1, 0);
    ui::window_u* front = shown(2, 0, "", "hider_handler");
    ASSERT_EQ(ui::visible_at(0), front);
    // The front window has the event first and asks to be hidden in the middle of the walk. The
    // manager only marks it with WF_DEFERRED, lets window 1 have the same event, and hides the
    // marked window afterwards. Changing the list at once would disturb the walk over it.
    dispatch(mouse(500, 400));
    EXPECT_EQ(count("hide asked, visible 2, deferred 1"), 1u);
    EXPECT_EQ(count("1:16"), 1u);
    EXPECT_EQ(ui::visible_count(), 1u);
    EXPECT_EQ(ui::visible_at(0), back);
    // The mark must be gone once the hide is carried out. The focus then passes to the window
    // behind.
    EXPECT_EQ(front->window_flags & ui::WF_DEFERRED, 0u);
    EXPECT_FALSE(front->is_visible());
    EXPECT_EQ(ui::wfocused(), back);
}

TEST_F(manager_fixture_t, a_window_destroyed_by_its_owner_leaves_every_list)
{
    shown(1, 0);
    insert(2, 0);
    // One window is visible and one hidden, and both are destroyed without being hidden or removed
    // by a call. They have to leave the manager's lists and the focus themselves, or it would keep
    // pointers to destroyed windows.
    windows.clear();
    EXPECT_EQ(ui::visible_count(), 0u);
    EXPECT_EQ(ui::hidden_count(), 0u);
    EXPECT_EQ(ui::wfocused(), nullptr);
}

TEST_F(manager_fixture_t, pointer_slots_refuse_sixteen_and_the_shown_pointer_is_hidden_before_removal)
{
    std::string path = file(9);
    // The valid slots are 0 to 15, so 16 is the first refused index. A file that cannot be opened
    // fails in the same way, and neither attempt may raise the high mark.
    EXPECT_FALSE(ui::pinsert(16, string(path.c_str())));
    EXPECT_TRUE(messages.has("[__ui::process] Wrong pinter index passed to p_insert ! (16)")) << messages.all();
    EXPECT_FALSE(ui::pinsert(3, string("/missing.vkt")));
    EXPECT_EQ(ui::phigh(), 0u);

    ASSERT_TRUE(ui::pinsert(3, string(path.c_str())));
    // phigh is one past the highest slot in use, so a pointer in slot 3 gives 4 even though slots
    // 0 to 2 are empty.
    EXPECT_EQ(ui::phigh(), 4u);
    ui::window_u* p = ui::pget(3);
    ASSERT_NE(p, nullptr);
    ui::pshow(3);
    EXPECT_EQ(ui::pindex(), 3);
    EXPECT_TRUE(p->is_visible());
    ui::window_u* w = shown(1, 0);
    dispatch(mouse(600, 500));
    // Half the size is taken off the mouse position: the left edge is 600 - 512 = 88 and the
    // bottom edge 500 - 384 = 116.
    EXPECT_FLOAT_EQ(p->coords_l, 600 - 512);  // the pointer is centred on the mouse
    EXPECT_FLOAT_EQ(p->coords_b, 500 - 384);
    ASSERT_TRUE(w);
    // The pointer is still the shown one here. Removal must reset the shown index to -1 as well as
    // empty the slot, or the index would refer to an empty slot. A second removal finds nothing
    // and returns false.
    EXPECT_TRUE(ui::premove(3));
    EXPECT_EQ(ui::pindex(), -1);
    EXPECT_EQ(ui::phigh(), 0u);
    EXPECT_FALSE(ui::premove(3));
}

TEST_F(manager_fixture_t, show_command_with_centre_flag_moves_then_centres_an_existing_window)
{
    std::string path = file(5, "rec_handler", rect(0, 200, 100, 0));
    // The command writes a window as name:class, while wget takes the class first, so "box:dialog"
    // is looked up as ("dialog", "box"). Inserting leaves the window hidden.
    run({"ui", "i", "box:dialog", path});
    ui::window_u* w = ui::wget("dialog", "box", false);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->is_visible());
    // The same name and class again is refused with a message, and the existing window stays.
    run({"ui", "i", "box:dialog", path});
    EXPECT_TRUE(messages.has("[__ui::process] [ui] (i) box:dialog already exists")) << messages.all();

    run({"ui", "s:c", "box:dialog", path + " 10 20"});
    EXPECT_TRUE(w->is_visible());
    // The position 10 20 does not survive, because centring comes after the move. On the 1024 x
    // 768 screen a window of 200 x 100 gets left (1024 - 200) / 2 = 412 and bottom (768 - 100) / 2
    // = 334; right is 412 + 200 = 612.
    EXPECT_FLOAT_EQ(w->coords_l, 412);
    EXPECT_FLOAT_EQ(w->coords_b, 334);
    EXPECT_FLOAT_EQ(w->coords_r, 612);

    // No file is given, so the command can only search for the window, not create it.
    run({"ui", "s", "none:dialog"});
    EXPECT_TRUE(messages.has("[__ui::process] [ui] (s) none:dialog could not be created/found")) << messages.all();
    // This window was inserted by the command and is not held by the fixture's vector, so the
    // command has to remove it as well. The pointer w is not to be used from here on.
    run({"ui", "r", "box:dialog"});
    EXPECT_EQ(ui::wget("dialog", "box", false), nullptr);
    run({"ui", "r", "box:dialog"});
    EXPECT_TRUE(messages.has("[__ui::process] [ui] (r) box:dialog does not exist")) << messages.all();
}

TEST_F(manager_fixture_t, hide_command_with_a_lone_colon_hides_the_frontmost_window)
{
    ui::window_u* back = shown(1, 0, "a");
    ui::window_u* front = shown(2, 0, "b");
    // A colon with neither name nor class stands for the window in front. The second call
    // therefore takes the remaining window, and the third finds none visible and reports it.
    run({"ui", "h", ":"});
    EXPECT_FALSE(front->is_visible());
    EXPECT_TRUE(back->is_visible());
    run({"ui", "h", ":"});
    run({"ui", "h", ":"});
    EXPECT_TRUE(messages.has("[__ui::process] [ui] (h) : was not found")) << messages.all();
    // The argument number in the message does not count the command name: "ui" alone lacks
    // argument 0, and "ui h" lacks argument 1.
    run({"ui"});
    EXPECT_TRUE(messages.has("[__ui::process] [ui] bad command arg 0")) << messages.all();
    run({"ui", "h"});
    EXPECT_TRUE(messages.has("[__ui::process] [ui] bad command arg 1")) << messages.all();

    // The toggle shows a hidden window again, with its flags as show flags.
    run({"ui", "t:b", "w2"});
    EXPECT_TRUE(front->is_visible());
    EXPECT_EQ(ui::visible_count(), 1u);
}

TEST_F(manager_fixture_t, window_list_names_flags_and_counts)
{
    insert(1, ui::WF_MODAL | ui::WF_BOTTOMMOST | ui::WF_EVENT_FILTER, "menu", nullptr);
    ui::window_u* w = shown(2, ui::WF_TOPMOST | ui::WF_NO_FOCUS, "hud");
    ASSERT_TRUE(w);
    run({"ui", "!LS"});
    EXPECT_TRUE(messages.has("[__ui::process] - name ---------- class -------- state - flags - handler name ",
                             message_t::MESSAGE))
        << messages.all();
    // Capitals in the state column mark the visible window, small letters the hidden one. The
    // flags have fixed places: m for modal comes first, t or b for topmost or bottommost share the
    // fourth, f for no focus is fifth and e for event filter sixth. A dot means the flag is not
    // set.
    EXPECT_TRUE(messages.has(" w2              hud              AV     ...tf.  rec_handler", message_t::MESSAGE))
        << messages.all();
    EXPECT_TRUE(messages.has(" w1              menu             av     m..b.e  [no handler]", message_t::MESSAGE))
        << messages.all();
    EXPECT_TRUE(messages.has("window list: 1 visible 1 hidden 0 self managed", message_t::MESSAGE)) << messages.all();
}

TEST_F(manager_fixture_t, a_frame_of_more_events_than_the_ring_holds_keeps_the_oldest_in_order)
{
    shown(1, 0, "", "key_handler");
    // The ring holds 256 events and 300 are queued, with the codes 0 to 299. The first 256 stay,
    // and the 44 that find it full are counted and dropped, so "key 255" is the last one
    // delivered.
    for (unsigned i = 0; i < ui::EVENT_RING_SIZE + 44; ++i)
        manager->queue_event(key(uint16_t(i), true));
    EXPECT_EQ(manager->event_count, ui::EVENT_RING_SIZE);
    EXPECT_EQ(manager->events_dropped, 44u);
    manager->dispatch_events();
    std::vector<std::string> keys;
    for (const std::string& s : g_log)
        if (s.rfind("key ", 0) == 0)
            keys.push_back(s);
    ASSERT_EQ(keys.size(), ui::EVENT_RING_SIZE);
    EXPECT_EQ(keys.front(), "key 0");
    EXPECT_EQ(keys.back(), "key 255");
    // The counter outlives dispatch_events, so it is reset here. Otherwise the frame below would
    // report 45 dropped events instead of 1.
    manager->events_dropped = 0;

    // A frame reports the dropped events once.
    for (unsigned i = 0; i < ui::EVENT_RING_SIZE + 1; ++i)
        manager->queue_event(key(1, true));
    // A full frame step does what the test did by hand above: it delivers the queued events,
    // leaves the ring empty and reports the loss in a single message.
    ui::process(nullptr);
    EXPECT_EQ(messages.count_of("[__ui::process] The event ring is full: 1 events of this frame dropped."), 1u)
        << messages.all();
    EXPECT_EQ(manager->event_count, 0u);
}

}  // namespace
