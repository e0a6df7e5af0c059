// entity interface tests: windows from .esc scripts in the manager, one window per class, searching, handlers, changes a frame later, layers, pins and the "ui" command
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mvshared/cmd/cmd.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/entity/entity_file.h"
#include "mvshared/entity/entity_pins.h"
#include "mvshared/entity/entity_reg.h"
#include "mvshared/ui/entity/ui_entity_manager.h"
#include "mvshared/ui/entity/ui_entity_view.h"
#include "mvshared/ui/ui_resources.h"
#include "host_api/host_api_exports.h"
#include "tests/mvshared/render/mm_test_host.h"
#include "tests/mvshared/render/recording_context.h"

using namespace morva;

namespace {

// A view that records the change codes it receives.
class change_probe_t : public ui_view_t {
public:
    // Records the code before passing it on to the base class, so a test sees each notification
    // exactly as it came in while the view still does its normal work.
    void changed(unsigned what) override
    {
        codes.push_back(what);
        ui_view_t::changed(what);
    }
    std::vector<unsigned> codes;
};

// A handler that records the window actions it is told about.
class handler_probe_t : public ui_handler_t {
public:
    // The handler's name ends up in the log, so a handler that was spawned by class, with no
    // script to name it, logs an empty name: "create " with its trailing space.
    void on_wcreate() override { log.push_back("create " + std::string(name)); }
    void on_wdestroy() override { log.push_back("destroy " + std::string(name)); }
    void on_wshow() override { log.push_back("show " + std::string(name)); }
    void on_whide() override { log.push_back("hide " + std::string(name)); }
    // Answering false leaves the action unconsumed, so the probe can watch the routing without
    // cutting it short.
    bool handle(ui_view_t* view, ui_action_type code, ui_act_param_t*) override
    {
        log.push_back(std::string(view->name) + ":" + std::to_string(int(code)));
        return false;
    }
    // Static because a handler can be destroyed and replaced within one test: the lines of the old
    // and the new object have to land in one list that outlives both. SetUp empties it, since it
    // also outlives the test.
    static std::vector<std::string> log;
};
std::vector<std::string> handler_probe_t::log;

// A view that logs, by name, when it compiles its text and into which queue it draws.
std::vector<std::string> draw_log;
class draw_probe_t : public ui_view_t {
public:
    // Neither this nor draw() calls the base class, so the probe compiles and draws nothing; its
    // log lines are its whole effect.
    void zml_precache() override { draw_log.push_back("precache:" + std::string(name)); }
    void draw(r_queue_t* queue) override
    {
        // The view may have no window, hence the null check before its queue is compared. ":own"
        // proves that the view was handed the queue belonging to its window rather than some other
        // one.
        ui_window_t* w = window();
        draw_log.push_back("draw:" + std::string(name) + (w && queue == w->get_queue() ? ":own" : ":other"));
    }
    void changed(unsigned what) override
    {
        // The code is tested as a bit mask, so a layer change is noticed even when it arrives
        // combined with other changes. Other changes are not logged, which keeps the expected
        // lists below limited to layers.
        if (what & UI_CHANGE_LAYER)
            draw_log.push_back("layer:" + std::string(name));
        ui_view_t::changed(what);
    }
};

// A window with an output pin and a view with an accumulating input pin.
class pin_window_t : public ui_window_t {
public:
    // The virtual call is well defined here: while this destructor body runs, the object still
    // counts as a pin_window_t, so get_pin_root() yields this class's table. From a base class
    // destructor the override would no longer be reached.
    ~pin_window_t() override { pin_gen_destroy(this, get_pin_root()); }
    pin_def_t* get_pin_root() override;
    // The pin's value, its mark and the head of its wire list are three plain members that
    // window_pins finds by offset. Renaming or retyping one means changing the record too, which
    // also states the value's size as 4 bytes.
    int32_t out = 0;
    uint8_t out_mark = 0;
    wire_t* out_wires = nullptr;
};
class pin_view_t : public ui_view_t {
public:
    pin_def_t* get_pin_root() override;
    int32_t in = 0;
};

// The records address members by their offset from the object, so one static table serves all
// instances of a class. The output record gives offsets for the value, the mark and the wire list,
// and -1 in the positions it does not use.
MV_ENTITY_RECORDS_BEGIN
pin_def_t window_pins[1] = {{nullptr, "out", nullptr, PIN_INT, PIN_OUTPUT, 4, MV_ENTITY_OFFSET(pin_window_t, out),
                             MV_ENTITY_OFFSET(pin_window_t, out_mark), -1, -1, MV_ENTITY_OFFSET(pin_window_t, out_wires),
                             mp_gen_set_int}};
// An input with no mark and no wires of its own: the positions that hold those offsets in the
// output record are -1 here. PIN_ACCUMULATE matters to the pin test, because a value sent twice
// would show up as a doubled sum.
pin_def_t view_pins[1] = {{nullptr, "in", nullptr, PIN_INT, PIN_ACCUMULATE, 4, MV_ENTITY_OFFSET(pin_view_t, in), -1, -1,
                           -1, -1, mp_gen_set_int}};
MV_ENTITY_RECORDS_END

pin_def_t* pin_window_t::get_pin_root()
{
    // The same table is returned for all windows of this class; it has static storage, so callers
    // may keep pointers into it, as get_pin_def() results are used below.
    return window_pins;
}
pin_def_t* pin_view_t::get_pin_root()
{
    return view_pins;
}

// The strings given here are the class names that the scripts and ui_spawn_ci() use. The records
// are static, so they stay valid from the registration in SetUp to the removal in TearDown.
entity_reg_t change_class = entity_reg_of<change_probe_t>("change_probe");
entity_reg_t handler_class = entity_reg_of<handler_probe_t>("handler_probe");
entity_reg_t draw_class = entity_reg_of<draw_probe_t>("draw_probe");
entity_reg_t pin_window_class = entity_reg_of<pin_window_t>("pin_window");
entity_reg_t pin_view_class = entity_reg_of<pin_view_t>("pin_view");
// SetUp and TearDown both walk this array, which keeps registering and unregistering in step. A
// new probe class has to be added here before a script can name it.
entity_reg_t* const test_classes[] = {&change_class, &handler_class, &draw_class, &pin_window_class, &pin_view_class};

// Four views over three layers; d lies apart from the others.
const char* layers_script = R"(estruct { client { entities {
  entity "ui_window_t" { evalues { "coords" : "0 0 200 200" } entities {
    entity "draw_probe" { evalues { "name" : "a" "layer" : "3" "coords" : "10 10 50 50" } }
    entity "draw_probe" { evalues { "name" : "b" "layer" : "1" "coords" : "20 20 60 60" } }
    entity "draw_probe" { evalues { "name" : "c" "layer" : "4" "coords" : "30 30 70 70" } }
    entity "draw_probe" { evalues { "name" : "d" "layer" : "1" "coords" : "100 100 150 150" "tab" : "2" } } } }
} } })";

// The window must be the first entity at the top level, or the script is refused. The handler is a
// sibling of the window, not a child, and the probe is a direct child, which is where probe_of()
// looks.
const char* window_script = R"(estruct { client { entities {
  entity "ui_window_t" { evalues { "name" : "dialog" "coords" : "0 0 200 100" }
    entities { entity "change_probe" { evalues { "name" : "probe" "coords" : "10 10 50 50" } } } }
  entity "handler_probe" { evalues { "name" : "file_handler" } }
} } })";

class ui_entity_test_t : public mm_fixture_t {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the loader, the files and the messages rely on it.
        // Loader and classes are in place before ui_init(), so any script inserted afterwards can
        // be read and its entity names resolved.
        mm_fixture_t::SetUp();
        add_loader(&entity_esc_loader);
        for (entity_reg_t* c : test_classes)
            entity_register(c);
        handler_probe_t::log.clear();
        draw_log.clear();
        write_file("ui/dialog.esc", window_script);
        ASSERT_TRUE(ui_init());
    }
    void TearDown() override
    {
        // The manager may be missing if ui_init() failed, because the fatal assertion in SetUp
        // still leads here. The steps after shutdown() give it time to finish work it put off, and
        // the classes are unregistered only afterwards, while nothing should need them any more.
        if (ui_entity_proc_t* m = ui_entity_proc()) {
            m->shutdown(true);
            for (int i = 0; i < 8; ++i)
                m->system();
        }
        for (entity_reg_t* c : test_classes)
            entity_unregister(c);
        mm_fixture_t::TearDown();
    }
    // The names of the window's layer list, with the layer each is filed under.
    static std::string layer_order(ui_window_t* w)
    {
        // The number printed is the view's own layer value, while the position comes from the
        // window's list. The two can disagree: after b's value is set to 7 the text reads "b:7 d:1
        // c:4 a:4" until the change is delivered.
        std::string out;
        for (unsigned i = 0; i < w->layer_list_count(); ++i)
            out += std::string(out.empty() ? "" : " ") + entity_of_item(w->layer_list_at(i))->name + ":" +
                   std::to_string(ui_view_of(w->layer_list_at(i))->layer);
        return out;
    }
    static c_item_t* child_named(c_item_t* parent, const char* name)
    {
        // Looks at direct children only, skips items that have no entity and returns the first
        // match. A null result means that no child has the name, so callers assert on it before
        // use.
        for (c_item_t* child = parent->first_child; child; child = child->next_sibling)
            if (entity_t* e = entity_of_item(child); e && std::string(e->name) == name)
                return child;
        return nullptr;
    }
    static std::vector<std::string> take_log()
    {
        std::vector<std::string> out;
        // Swapping empties the shared log as it is read, so each call returns just the lines added
        // since the previous one. Some tests call it and drop the result merely to start from a
        // clean log.
        out.swap(draw_log);
        return out;
    }
    static change_probe_t* probe_of(c_item_t* window)
    {
        // Finds the probe by its type rather than its name; dynamic_cast yields null both for
        // another class and for an item without an entity.
        for (c_item_t* child = window->first_child; child; child = child->next_sibling)
            if (auto* probe = dynamic_cast<change_probe_t*>(entity_of_item(child)))
                return probe;
        return nullptr;
    }
};

TEST_F(ui_entity_test_t, windows_are_inserted_hidden_shown_one_per_class_hidden_and_found)
{
    c_item_t* a = ui_winsert("dlg", "pre_a", 0, "/ui/dialog.esc", false);
    c_item_t* b = ui_winsert("dlg", "pre_b", 0, "/ui/dialog.esc", false);
    ASSERT_NE(a, nullptr) << messages.all();
    ASSERT_NE(b, nullptr);
    ui_window_t* wa = ui_window_of(a);
    EXPECT_STREQ(wa->name, "pre_a");
    EXPECT_STREQ(wa->wclass, "dlg");
    EXPECT_FALSE(wa->is_active());
    // Conditions are joined by '?': v=0 asks for hidden windows and v=1 for visible ones, while N=
    // matches on part of the name and ignores case, as "N=PRE" shows further down.
    EXPECT_EQ(ui_wsearch("v=0?N=pre", nullptr, 0), b) << "the newest hidden window comes first";
    // The excluded windows are passed as an array and its length, so the address of b with a count
    // of 1 is a list of one.
    EXPECT_EQ(ui_wsearch("v=0?N=pre", &b, 1), a) << "excluded windows are skipped";
    EXPECT_EQ(ui_wsearch("v=1?N=pre", nullptr, 0), nullptr);

    ui_wshow(a, 0);
    EXPECT_TRUE(ui_wvisible(a));
    EXPECT_TRUE(wa->is_active());
    EXPECT_EQ(ui_wsearch("v=1?N=PRE", nullptr, 0), a);
    EXPECT_EQ(ui_wsearch("v=0?N=pre", nullptr, 0), b);

    // Showing the other window of the class hides the first one.
    ui_wshow(b, 0);
    EXPECT_TRUE(ui_wvisible(b));
    EXPECT_FALSE(ui_wvisible(a));
    EXPECT_EQ(ui_wsearch("v=0?N=pre", nullptr, 0), a);

    ui_whide(b);
    EXPECT_FALSE(ui_wvisible(b));
    EXPECT_EQ(ui_wsearch("v=1", nullptr, 0), nullptr);
    // The class comes first, then the name, and "DLG" finds "dlg" because case is ignored. The
    // last argument asks for a visible window, so the next line gets null for the same, now
    // hidden, window.
    EXPECT_EQ(ui_wget("DLG", "pre_b", false), b);
    EXPECT_EQ(ui_wget("dlg", "pre_b", true), nullptr);
    EXPECT_EQ(ui_wsearch("n=pre_a?c=dlg", nullptr, 0), a);

    ui_wremove(a);
    EXPECT_EQ(ui_wsearch("n=pre_a", nullptr, 0), nullptr);
}

TEST_F(ui_entity_test_t, a_self_managed_window_is_shown_at_once_and_kept_out_of_the_show_lists)
{
    c_item_t* w = ui_winsert("hud", "self", UI_WF_SELF_MANAGED, "/ui/dialog.esc", false);
    ASSERT_NE(w, nullptr) << messages.all();
    // The window is active without any ui_wshow() call. Since it stays out of the lists, neither
    // ui_wvisible() nor a search reports it, and the test has to remove it through the item it
    // kept.
    EXPECT_TRUE(ui_window_of(w)->is_active());
    ui_wshow(w, 0);
    EXPECT_FALSE(ui_wvisible(w));
    EXPECT_EQ(ui_wsearch("n=self", nullptr, 0), nullptr);
    ui_wremove(w);
}

TEST_F(ui_entity_test_t, a_value_set_through_its_record_reaches_the_view_one_frame_later)
{
    c_item_t* w = ui_winsert("", "changes", 0, "/ui/dialog.esc", false);
    ASSERT_NE(w, nullptr) << messages.all();
    ui_wshow(w, 0);
    change_probe_t* probe = probe_of(w);
    ASSERT_NE(probe, nullptr);
    // Loading the script sets values too, and those changes are delivered by this frame. Without
    // it and the clear() after it, they would be counted together with the one change made below.
    ui_process(nullptr);  // the values read from the file arrive first
    probe->codes.clear();

    // The four numbers are left, bottom, right and top, so the last one, 130, is the top. The
    // value itself is stored at once; what waits for the next frame is the call to changed().
    ASSERT_TRUE(probe->set_value("coords", "20 30 120 130"));
    EXPECT_EQ(probe->coords.left, 20.0f);
    EXPECT_EQ(probe->coords.top, 130.0f);
    EXPECT_TRUE(probe->codes.empty()) << "nothing until the next frame";
    ui_process(nullptr);
    ASSERT_EQ(probe->codes.size(), 1u);
    EXPECT_EQ(probe->codes[0], unsigned(UI_CHANGE_COORDS));
    ui_process(nullptr);
    EXPECT_EQ(probe->codes.size(), 1u) << "a change arrives once";
}

TEST_F(ui_entity_test_t, the_handler_entity_hears_of_creation_showing_hiding_and_replacement)
{
    c_item_t* w = ui_winsert("", "with_handler", 0, "/ui/dialog.esc", true);
    ASSERT_NE(w, nullptr) << messages.all();
    ui_wshow(w, 0);
    ui_whide(w);
    // Replacing the handler destroys the old one before the new one reports its creation. The new
    // one came from a class name, not from the script, so its name is empty and the log ends with
    // "create ".
    ASSERT_TRUE(ui_window_of(w)->create_handler("handler_probe"));
    const std::vector<std::string> expected = {"create file_handler", "show file_handler", "hide file_handler",
                                               "destroy file_handler", "create "};
    EXPECT_EQ(handler_probe_t::log, expected);
    EXPECT_FALSE(ui_window_of(w)->create_handler("no_such_class"));

    // Entities that are no handlers are refused, whether spawned or named by a script.
    EXPECT_FALSE(ui_window_of(w)->create_handler("ui_view_t"));
    EXPECT_TRUE(messages.has("[__ui_proc] [ui] 'ui_view_t' is not a handler class")) << messages.all();
    write_file("ui/two.esc", R"(estruct { client { entities {
      entity "ui_window_t" { evalues { } } entity "ui_view_t" { evalues { "name" : "second" } } } } })");
    // A second entity of the wrong kind costs the window only its handler: the insertion succeeds,
    // handler_item() is null and a message names the entity.
    c_item_t* two = ui_winsert("", "two", 0, "/ui/two.esc", true);
    ASSERT_NE(two, nullptr) << messages.all();
    EXPECT_EQ(ui_window_of(two)->handler_item(), nullptr);
    EXPECT_TRUE(messages.has("[ui] 'second' is not a handler")) << messages.all();
}

TEST_F(ui_entity_test_t, scripts_without_a_window_first_are_refused)
{
    write_file("ui/group.esc", R"(estruct { client { entities { entity "ui_group_t" { evalues { } } } } })");
    // The file loads but its first entity is a group, so the insertion returns null. A missing
    // file gives the same "invalid script" message, which therefore does not tell the two cases
    // apart.
    EXPECT_EQ(ui_winsert("", "x", 0, "/ui/group.esc", false), nullptr);
    EXPECT_TRUE(messages.has("[__ui_proc] invalid script '/ui/group.esc'")) << messages.all();
    EXPECT_EQ(ui_winsert("", "x", 0, "/ui/missing.esc", false), nullptr);
    EXPECT_TRUE(messages.has("invalid script '/ui/missing.esc'")) << messages.all();
}

TEST_F(ui_entity_test_t, captures_pointer_slots_and_event_blocks)
{
    c_item_t* w = ui_winsert("", "capture", 0, "/ui/dialog.esc", false);
    ASSERT_NE(w, nullptr);
    // The result tells whether the call changed anything: releasing with nothing captured is
    // false, the first capture is true, capturing again is false, and the release of a held
    // capture is true.
    EXPECT_FALSE(ui_wcapture(nullptr));
    EXPECT_TRUE(ui_wcapture(w));
    EXPECT_FALSE(ui_wcapture(w));
    EXPECT_TRUE(ui_wcapture(nullptr));

    messages.entries.clear();
    // Slot 16 is refused quietly: the result is null and no message appears, which is why the
    // messages are cleared just before.
    EXPECT_EQ(ui_pinsert(16, "/ui/dialog.esc"), nullptr);
    EXPECT_TRUE(messages.entries.empty());
    c_item_t* p = ui_pinsert(3, "/ui/dialog.esc");
    ASSERT_NE(p, nullptr);
    // ui_phigh() is one more than the highest slot in use, so filling slot 3 gives 4, and emptying
    // it gives 0 again. Removing the pointer on show also resets the shown index to -1.
    EXPECT_EQ(ui_phigh(), 4u);
    ui_pshow(3);
    EXPECT_EQ(ui_pindex(), 3);
    EXPECT_TRUE(ui_premove(3));
    EXPECT_EQ(ui_pindex(), -1);
    EXPECT_EQ(ui_phigh(), 0u);
    EXPECT_FALSE(ui_premove(3));

    ui_unblock_events(UI_EVENTS_KEY);
    EXPECT_TRUE(messages.has("[ui] Ignoring unbalanced unblock_event() call.")) << messages.all();
    ui_block_events(7);
    EXPECT_TRUE(messages.has("[ui] Unknown ui_event_type_t value."));
}

TEST_F(ui_entity_test_t, a_fitting_group_takes_the_union_of_its_children)
{
    write_file("ui/fit.esc", R"(estruct { client { entities {
      entity "ui_window_t" { evalues { } entities {
        entity "ui_group_t" { evalues { "name" : "fit" "fitting" : "1" } entities {
          entity "ui_view_t" { evalues { "coords" : "10 10 20 20" } }
          entity "ui_view_t" { evalues { "coords" : "5 15 15 40" } }
          entity "ui_view_t" { evalues { "coords" : "12 0 30 18" } } } } } } } } })");
    c_item_t* w = ui_winsert("", "fit", 0, "/ui/fit.esc", false);
    ASSERT_NE(w, nullptr) << messages.all();
    ui_wshow(w, 0);
    ui_process(nullptr);
    ui_group_t* group = nullptr;
    for (c_item_t* child = w->first_child; child; child = child->next_sibling)
        if (ui_view_t* v = ui_view_of(child); v && std::string(v->name) == "fit")
            group = static_cast<ui_group_t*>(v);
    ASSERT_NE(group, nullptr);
    // Each edge is the extreme over the children: left is min(10, 5, 12) = 5, bottom min(10, 15,
    // 0) = 0, right max(20, 15, 30) = 30 and top max(20, 40, 18) = 40. No single child supplies
    // all four.
    EXPECT_EQ(group->coords.left, 5.0f);
    EXPECT_EQ(group->coords.bottom, 0.0f);
    EXPECT_EQ(group->coords.right, 30.0f);
    EXPECT_EQ(group->coords.top, 40.0f);
}

}  // namespace

namespace {

TEST_F(ui_entity_test_t, layers_order_the_views_and_their_drawing_and_follow_layer_changes)
{
    write_file("ui/layers.esc", layers_script);
    c_item_t* item = ui_winsert("", "layers", 0, "/ui/layers.esc", false);
    ASSERT_NE(item, nullptr) << messages.all();
    ui_wshow(item, 0);
    ui_window_t* w = ui_window_of(item);
    c_item_t* a = child_named(item, "a");
    c_item_t* b = child_named(item, "b");
    c_item_t* c = child_named(item, "c");
    c_item_t* d = child_named(item, "d");
    ASSERT_TRUE(a && b && c && d);
    ui_process(nullptr);  // the values read from the file arrive
    take_log();

    // The script lists a, b, c, d on layers 3, 1, 4, 1. The window sorts them by rising layer, and
    // b and d keep their script order within layer 1. Three distinct layers give three records.
    EXPECT_EQ(layer_order(w), "b:1 d:1 a:3 c:4");
    ASSERT_EQ(w->layer_count(), 3u);
    EXPECT_EQ(w->layer_at(0).first, b);
    w->draw(nullptr);
    // The work goes layer by layer: all views of a layer compile their text before the first of
    // them draws. Both layer 1 views are therefore precached ahead of "draw:b:own".
    EXPECT_EQ(take_log(), (std::vector<std::string>{"precache:b", "precache:d", "draw:b:own", "draw:d:own",
                                                    "precache:a", "draw:a:own", "precache:c", "draw:c:own"}));
    w->draw(nullptr);
    EXPECT_EQ(take_log(), (std::vector<std::string>{"draw:b:own", "draw:d:own", "draw:a:own", "draw:c:own"}))
        << "clean layers keep their text";

    // A view joining a layer goes below the views already there; the emptied layer's record goes.
    w->layer_change(a, 1);
    EXPECT_EQ(layer_order(w), "a:1 b:1 d:1 c:4");
    EXPECT_EQ(w->layer_count(), 2u);
    EXPECT_EQ(take_log(), (std::vector<std::string>{"layer:a"}));
    w->draw(nullptr);
    // Only the layer that gained a view is compiled again. Layer 1 now holds a, b and d, so all
    // three are precached, while c on the untouched layer 4 is just drawn.
    EXPECT_EQ(take_log(), (std::vector<std::string>{"precache:a", "precache:b", "precache:d", "draw:a:own",
                                                    "draw:b:own", "draw:d:own", "draw:c:own"}));

    // Up: above the first overlapping view, into the next layer (or one above the top).
    EXPECT_TRUE(w->layer_up(a));
    // View b covers 20 to 60 and a covers 10 to 50, so b is the overlapping view above a. The next
    // layer in use after 1 is 4, and a enters it below c.
    EXPECT_EQ(layer_order(w), "b:1 d:1 a:4 c:4");
    EXPECT_TRUE(w->layer_up(c));
    EXPECT_EQ(layer_order(w), "b:1 d:1 a:4 c:5");
    EXPECT_TRUE(take_log().empty()) << "raising sends no change";
    // Down: into the layer of the first overlapping view below, under it.
    EXPECT_TRUE(w->layer_down(c));
    // Going down from layer 5, c first overlaps a on layer 4 and is put beneath it. Unlike
    // layer_up(), this sends a layer change, as the log shows.
    EXPECT_EQ(layer_order(w), "b:1 d:1 c:4 a:4");
    EXPECT_EQ(take_log(), (std::vector<std::string>{"layer:c"}));
    EXPECT_FALSE(w->layer_down(d)) << "nothing overlaps d";
    // The window's own item is accepted too and moves no view: the order checked next still has d,
    // c and a where they were.
    EXPECT_TRUE(w->layer_up(item));

    // The "layer" value set through its record moves the view one frame later.
    ASSERT_TRUE(ui_view_of(b)->set_value("layer", "7"));
    EXPECT_EQ(layer_order(w), "b:7 d:1 c:4 a:4") << "filed under layer 1 until the change arrives";
    ui_process(nullptr);
    EXPECT_EQ(layer_order(w), "d:1 c:4 a:4 b:7");
    take_log();
    w->draw(nullptr);
    const std::vector<std::string> drawn = take_log();
    // A fatal check, because back() on an empty vector is undefined behaviour.
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), "draw:b:own");
}

TEST_F(ui_entity_test_t, views_inserted_and_killed_join_and_leave_the_layers_and_focus_order)
{
    write_file("ui/layers.esc", layers_script);
    c_item_t* item = ui_winsert("", "layers", 0, "/ui/layers.esc", false);
    ASSERT_NE(item, nullptr) << messages.all();
    ui_window_t* w = ui_window_of(item);
    EXPECT_NE(w->get_queue(), nullptr) << "the window's queue comes with its init";
    // Only d has a "tab" value in the script, so the focus order starts with one entry.
    EXPECT_EQ(w->foclist_count(), 1u);

    c_item_t* spawned = ui_spawn_ci("draw_probe");
    ASSERT_NE(spawned, nullptr);
    ASSERT_TRUE(ui_init_ci(spawned));
    // Name, layer and tab are set before insert_view(), which files the view by them: it lands
    // below a on layer 3 and adds a second entry to the focus order.
    ui_view_t* view = ui_view_of(spawned);
    view->set_name("new");
    view->layer = 3;
    view->tab = 1;
    w->insert_view(spawned, nullptr);
    EXPECT_EQ(spawned->parent, item);
    EXPECT_EQ(layer_order(w), "b:1 d:1 new:3 a:3 c:4");
    EXPECT_EQ(w->foclist_count(), 2u);
    w->focus(spawned);
    EXPECT_EQ(w->focus_item(), spawned);

    w->kill_view(spawned);
    EXPECT_EQ(spawned->parent, nullptr);
    EXPECT_EQ(w->focus_item(), nullptr) << "the killed view's focus grab goes";
    EXPECT_EQ(layer_order(w), "b:1 d:1 a:3 c:4");
    EXPECT_EQ(w->foclist_count(), 1u);

    // A view of the file leaves the lists and the tree's children; the block keeps its memory.
    c_item_t* d = child_named(item, "d");
    w->kill_view(d);
    EXPECT_EQ(layer_order(w), "b:1 a:3 c:4");
    EXPECT_EQ(w->foclist_count(), 0u);
    // The buffer has more room than the window has views, so a count of 3 cannot come from
    // truncation.
    ui_view_t* kids[8];
    EXPECT_EQ(w->children(kids, 8), 3u);
    ui_wshow(item, 0);
    take_log();
    w->draw(nullptr);
    for (const std::string& line : take_log())
        EXPECT_EQ(line.find(":d"), std::string::npos) << line;

    // Destruction at level 0 lets the layers and the queue go.
    w->destroy(0);
    EXPECT_EQ(w->get_queue(), nullptr);
    EXPECT_EQ(w->layer_count(), 0u);
    EXPECT_EQ(w->layer_list_count(), 0u);
    ui_wremove(item);
    ui_entity_proc()->handler();
}

TEST_F(ui_entity_test_t, the_frame_draws_the_windows_in_an_orthographic_view_and_renders_its_queue)
{
    write_file("ui/layers.esc", layers_script);
    c_item_t* item = ui_winsert("", "layers", 0, "/ui/layers.esc", false);
    ASSERT_NE(item, nullptr) << messages.all();
    ui_wshow(item, 0);
    ui_process(nullptr);  // the values read from the file arrive
    recording_context_t context;
    take_log();
    ui_process(&context);
    // Four precache lines and four draw lines. The text is compiled only now, which shows that the
    // earlier frame, run without a context, delivered changes but drew nothing.
    EXPECT_EQ(take_log().size(), 8u) << "four views' text and drawing";
    // Guards the indexed checks below: with fewer than two calls, size() - 2 would wrap around to
    // a huge index.
    ASSERT_GE(context.calls.size(), 4u);
    EXPECT_EQ(context.calls[0], "get_size:0");
    EXPECT_EQ(context.calls[1], "viewport:1");
    EXPECT_EQ(context.calls[context.calls.size() - 2], "vertex_stream:-1");
    EXPECT_EQ(context.calls.back(), "index_stream:-1");
    EXPECT_NE(ui_entity_proc()->queue, nullptr);
}

TEST_F(ui_entity_test_t, a_changed_output_pin_of_a_window_reaches_its_wire_target_in_the_next_step)
{
    write_file("ui/pins.esc", R"(estruct { client { entities {
      entity "pin_window" { evalues { } entities { entity "pin_view" { evalues { "name" : "target" } } } }
    } } })");
    c_item_t* item = ui_winsert("", "pins", 0, "/ui/pins.esc", false);
    ASSERT_NE(item, nullptr) << messages.all();
    // The unchecked casts here and on the next line depend on the class names written in the
    // script just above; change one and the other has to follow.
    auto* w = static_cast<pin_window_t*>(ui_window_of(item));
    auto* target = static_cast<pin_view_t*>(ui_view_of(child_named(item, "target")));
    ASSERT_NE(target, nullptr);
    pin_wire_add(w, w->get_pin_def("out"), target, target->get_pin_def("in"), pin_wire_alloc());

    ASSERT_TRUE(w->set_pin("out", nullptr, nullptr, "7"));
    EXPECT_EQ(target->in, 0);
    ui_entity_proc()->handler();
    EXPECT_EQ(target->in, 7);
    ui_entity_proc()->handler();
    // The target pin accumulates, so a second delivery would leave 14 instead of 7. A pin that
    // merely stored its value could not reveal the repeat.
    EXPECT_EQ(target->in, 7) << "a change is sent once";
}

TEST_F(ui_entity_test_t, the_ui_command_inserts_shows_hides_removes_and_lists_windows)
{
    ASSERT_NE(cmd_get(string("ui")), nullptr);
    // Immediate execution means the command has run by the time the call returns, so its effect
    // can be checked on the very next line.
    auto run = [](const char* line) { return _cmd_execute(string(line), CMD_IMMEDIATE); };
    ASSERT_TRUE(run("ui i:t dlg:menu \"/ui/dialog.esc\""));
    // The command line takes name:class, while ui_wget() takes the class first, so "dlg:menu" is
    // looked up as ("menu", "dlg"). The ":t" after the "i" is what sets the topmost flag checked
    // below.
    c_item_t* w = ui_wget("menu", "dlg", false);
    ASSERT_NE(w, nullptr) << messages.all();
    EXPECT_FALSE(ui_wvisible(w));
    EXPECT_EQ(ui_window_of(w)->window_flags, unsigned(UI_WF_TOPMOST));
    run("ui i dlg:menu \"/ui/dialog.esc\"");
    EXPECT_TRUE(messages.has("[__ui_proc] [ui] (i) dlg:menu already exists")) << messages.all();

    run("ui s dlg:menu");
    EXPECT_TRUE(ui_wvisible(w));
    messages.entries.clear();
    run("ui !ls");
    EXPECT_TRUE(messages.has(" dlg             menu             AV     ...t..  handler_probe", message_t::MESSAGE))
        << messages.all();
    EXPECT_TRUE(messages.has("window list: 1 visible 0 hidden 0 self managed", message_t::MESSAGE));
    EXPECT_TRUE(messages.has("bin buffers: ", message_t::MESSAGE));

    run("ui h :");
    EXPECT_FALSE(ui_wvisible(w)) << "a lone colon hides the frontmost window";
    run("ui t dlg:menu");
    EXPECT_TRUE(ui_wvisible(w));
    run("ui r dlg:menu");
    EXPECT_EQ(ui_wget("menu", "dlg", false), nullptr);
    run("ui h dlg:menu");
    EXPECT_TRUE(messages.has("[ui] (h) dlg:menu was not found")) << messages.all();
    run("ui");
    EXPECT_TRUE(messages.has("[ui] bad command arg 0"));
}

// Another owner's "ui" command is registered before the manager starts.
class ui_entity_clash_test_t : public ui_entity_test_t {
protected:
    static int32_t other(const cmd_fn_param_t&) { return CMD_DONE; }
    void SetUp() override
    {
        // Has to precede the base SetUp, since that runs ui_init(), where the manager finds the
        // name "ui" already taken.
        _cmd_register_command(&m_other, CMD_IMMEDIATE);
        ui_entity_test_t::SetUp();
    }
    void TearDown() override
    {
        // The base TearDown goes first so that the manager has shut down before the check. The
        // command is a member of this fixture, so it must be unregistered before the object goes
        // away.
        ui_entity_test_t::TearDown();
        EXPECT_EQ(cmd_get(string("ui")), &m_other) << "the manager's shutdown leaves the other command";
        cmd_unregister_command(&m_other);
    }
    cmd_t m_other{"ui", other};
};

TEST_F(ui_entity_clash_test_t, a_ui_command_already_registered_is_reported_and_kept)
{
    EXPECT_EQ(cmd_get(string("ui")), &m_other);
    EXPECT_TRUE(messages.has("[__ui_proc] [ui] The console command \"ui\" is already registered")) << messages.all();
    EXPECT_NE(ui_winsert("", "still", 0, "/ui/dialog.esc", false), nullptr) << "the manager goes on";
}

TEST_F(ui_entity_test_t, the_mouse_reaches_the_views_from_the_top_layer_down)
{
    write_file("ui/mouse.esc", R"(estruct { client { entities {
      entity "ui_window_t" { evalues { "coords" : "0 0 200 200" } entities {
        entity "ui_view_t" { evalues { "name" : "low" "layer" : "1" "coords" : "0 0 100 100" } }
        entity "ui_view_t" { evalues { "name" : "high" "layer" : "2" "coords" : "50 50 150 150" } } } }
      entity "handler_probe" { evalues { "name" : "h" } }
    } } })");
    c_item_t* item = ui_winsert("", "mouse", 0, "/ui/mouse.esc", true);
    ASSERT_NE(item, nullptr) << messages.all();
    ui_wshow(item, 0);
    ui_window_t* w = ui_window_of(item);
    // Sends one motion without buttons and returns just the actions it caused. The point (60, 60)
    // lies in both views and high is on the upper layer, so high alone hears it, after the window.
    auto move = [&](float x, float y) {
        handler_probe_t::log.clear();
        ui_event_t e;
        e.type = ui::EV_MOUSE;
        e.mouse = {x, y, 0, false, false, 0};
        w->handle_event(&e);
        return handler_probe_t::log;
    };
    const std::string enter = std::to_string(int(ui::act_mouse_enter));
    const std::string leave = std::to_string(int(ui::act_mouse_leave));
    const std::string moved = std::to_string(int(ui::act_mouse_move));
    const std::string focus_in = std::to_string(int(ui::act_focus_in));
    const std::string focus_out = std::to_string(int(ui::act_focus_out));
    // The window hears the mouse itself first (its entering stays with the window); the
    // highest view under the mouse takes the grab and the focus, so the lower one hears nothing.
    EXPECT_EQ(move(60, 60), (std::vector<std::string>{"mouse:" + moved, "high:" + enter, "high:" + moved,
                                                      "high:" + focus_in}));
    ASSERT_TRUE(w->layer_up(child_named(item, "low")));
    // Point (70, 70) is still inside both views, but low now lies on top and takes the grab from
    // high; the focus moves after the motion. At (120, 120) only high is hit, so low gives up grab
    // and focus before high is entered.
    EXPECT_EQ(move(70, 70), (std::vector<std::string>{"mouse:" + moved, "high:" + leave, "low:" + enter,
                                                      "low:" + moved, "high:" + focus_out, "low:" + focus_in}));
    // Leaving the holder for a view under the mouse: the holder lets go and the same motion
    // enters the other view.
    EXPECT_EQ(move(120, 120), (std::vector<std::string>{"mouse:" + moved, "low:" + leave, "low:" + focus_out,
                                                        "high:" + enter, "high:" + moved, "high:" + focus_in}));
}

}  // namespace
