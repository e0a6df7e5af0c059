// entity interface tests: windows from .esc scripts in the manager, one window per class, searching, handlers and changes a frame later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mvshared/resource/resource_ptr.h"
#include "mvshared/ui/entity_file.h"
#include "mvshared/ui/entity_reg.h"
#include "mvshared/ui/ui_entity_manager.h"
#include "mvshared/ui/ui_entity_view.h"
#include "mvshared/ui/ui_resources.h"
#include "tests/mvshared/render/mm_test_host.h"

using namespace morva;

namespace {

// A view that records the change codes it receives.
class change_probe_t : public ui_view_t {
public:
    void changed(unsigned what) override
    {
        // The code is logged before the base class acts on it, and the base is still called so
        // that the probe reacts to changes like an ordinary view.
        codes.push_back(what);
        ui_view_t::changed(what);
    }
    std::vector<unsigned> codes;
};

// A handler that records the window actions it is told about.
class handler_probe_t : public ui_handler_t {
public:
    // The name is read at the moment of the call, so a handler without a name logs the action word
    // and a trailing space only.
    void on_wcreate() override { log.push_back("create " + std::string(name)); }
    void on_wdestroy() override { log.push_back("destroy " + std::string(name)); }
    void on_wshow() override { log.push_back("show " + std::string(name)); }
    void on_whide() override { log.push_back("hide " + std::string(name)); }
    static std::vector<std::string> log;
};
// One log is shared by all probe handlers, which lets a test see the order of calls across a
// replacement. SetUp empties it, or entries of an earlier test would stay in it.
std::vector<std::string> handler_probe_t::log;

entity_reg_t change_class = entity_reg_of<change_probe_t>("change_probe");
entity_reg_t handler_class = entity_reg_of<handler_probe_t>("handler_probe");

// The window comes first and its handler stands beside it in the outer entities list, while the
// probe view is nested in the window. Coordinates are written left, bottom, right, top.
const char* window_script = R"(estruct { client { entities {
  entity "ui_window_t" { evalues { "name" : "dialog" "coords" : "0 0 200 100" }
    entities { entity "change_probe" { evalues { "name" : "probe" "coords" : "10 10 50 50" } } } }
  entity "handler_probe" { evalues { "name" : "file_handler" } }
} } })";

class ui_entity_test_t : public mm_fixture_t {
protected:
    void SetUp() override
    {
        mm_fixture_t::SetUp();
        add_loader(&entity_esc_loader);
        // Both probe classes have to be registered before a script is read, since the script names
        // them as text.
        entity_register(&change_class);
        entity_register(&handler_class);
        handler_probe_t::log.clear();
        write_file("ui/dialog.esc", window_script);
        ASSERT_TRUE(ui_init());
    }
    void TearDown() override
    {
        // TearDown also runs when the assertion on ui_init in SetUp fails, so the manager may be
        // null here. Otherwise it is shut down and run eight more times before the probe classes
        // are unregistered, so that entities still leaving do so while their classes are known.
        if (ui_entity_proc_t* m = ui_entity_proc()) {
            m->shutdown(true);
            for (int i = 0; i < 8; ++i)
                m->system();
        }
        entity_unregister(&change_class);
        entity_unregister(&handler_class);
        mm_fixture_t::TearDown();
    }
    static change_probe_t* probe_of(c_item_t* window)
    {
        // Only direct children of the window are looked at, which is enough because the script
        // puts the probe straight under it. Children of other types fail the cast and are passed
        // over.
        for (c_item_t* child = window->first_child; child; child = child->next_sibling)
            if (auto* probe = dynamic_cast<change_probe_t*>(entity_of_item(child)))
                return probe;
        return nullptr;
    }
};

TEST_F(ui_entity_test_t, windows_are_inserted_hidden_shown_one_per_class_hidden_and_found)
{
    // The name given here replaces the "dialog" of the script, so one file can serve two windows
    // of the class "dlg".
    c_item_t* a = ui_winsert("dlg", "pre_a", 0, "/ui/dialog.esc", false);
    c_item_t* b = ui_winsert("dlg", "pre_b", 0, "/ui/dialog.esc", false);
    ASSERT_NE(a, nullptr) << messages.all();
    ASSERT_NE(b, nullptr);
    ui_window_t* wa = ui_window_of(a);
    EXPECT_STREQ(wa->name, "pre_a");
    EXPECT_STREQ(wa->wclass, "dlg");
    EXPECT_FALSE(wa->is_active());
    // The term v=0 asks for hidden windows and v=1 for visible ones. N=pre matches both pre_a and
    // pre_b, and N=PRE does the same further down, so it compares a part of the name without
    // regard to case.
    EXPECT_EQ(ui_wsearch("v=0?N=pre", nullptr, 0), b) << "the newest hidden window comes first";
    // The last two arguments are an array of windows to leave out and its length; with b left out,
    // the search goes on to the older a.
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
    // With no name term the query is not narrowed to these two windows, so null means that nothing
    // is showing at all.
    EXPECT_EQ(ui_wsearch("v=1", nullptr, 0), nullptr);
    // The class is found as "DLG" although it was inserted as "dlg". The last argument asks for
    // visible windows only: b is hidden by now, so true yields null where false finds it.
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
    EXPECT_TRUE(ui_window_of(w)->is_active());
    // Showing has no effect on the lists here: the window stays active, but ui_wvisible and
    // ui_wsearch do not report it.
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
    ui_process(nullptr);  // the values read from the file arrive first
    // Codes caused by reading the file would otherwise be counted in the single code expected
    // below.
    probe->codes.clear();

    // The new value is in the record at once and only the notice waits for the next frame. The
    // fourth number is the top edge, hence 130.
    ASSERT_TRUE(probe->set_value("coords", "20 30 120 130"));
    EXPECT_EQ(probe->coords.left, 20.0f);
    EXPECT_EQ(probe->coords.top, 130.0f);
    EXPECT_TRUE(probe->codes.empty()) << "nothing until the next frame";
    ui_process(nullptr);
    // Four numbers changed in one set_value call, yet the view gets one code for the whole
    // rectangle.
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
    // The old handler is destroyed before the new one is created. The new one is made from a class
    // name and not from a script, so it has no name and its entry is "create " with nothing after
    // it. The window is already hidden, so no show entry follows.
    ASSERT_TRUE(ui_window_of(w)->create_handler("handler_probe"));
    const std::vector<std::string> expected = {"create file_handler", "show file_handler", "hide file_handler",
                                               "destroy file_handler", "create "};
    EXPECT_EQ(handler_probe_t::log, expected);
    EXPECT_FALSE(ui_window_of(w)->create_handler("no_such_class"));
}

TEST_F(ui_entity_test_t, scripts_without_a_window_first_are_refused)
{
    write_file("ui/group.esc", R"(estruct { client { entities { entity "ui_group_t" { evalues { } } } } })");
    // The script itself is well formed; it is refused because its first entity is a group. A
    // missing file ends in the same message, so callers see null in both cases.
    EXPECT_EQ(ui_winsert("", "x", 0, "/ui/group.esc", false), nullptr);
    EXPECT_TRUE(messages.has("[__ui_proc] invalid script '/ui/group.esc'")) << messages.all();
    EXPECT_EQ(ui_winsert("", "x", 0, "/ui/missing.esc", false), nullptr);
    EXPECT_TRUE(messages.has("invalid script '/ui/missing.esc'")) << messages.all();
}

TEST_F(ui_entity_test_t, captures_pointer_slots_and_event_blocks)
{
    c_item_t* w = ui_winsert("", "capture", 0, "/ui/dialog.esc", false);
    ASSERT_NE(w, nullptr);
    // Null releases the capture. The result tells whether anything changed: false with nothing to
    // release, false for a second capture by the same window, true for the release of a held one.
    EXPECT_FALSE(ui_wcapture(nullptr));
    EXPECT_TRUE(ui_wcapture(w));
    EXPECT_FALSE(ui_wcapture(w));
    EXPECT_TRUE(ui_wcapture(nullptr));

    messages.entries.clear();
    // Slot 16 is refused quietly. The messages are emptied just before, so the check covers this
    // call alone.
    EXPECT_EQ(ui_pinsert(16, "/ui/dialog.esc"), nullptr);
    EXPECT_TRUE(messages.entries.empty());
    c_item_t* p = ui_pinsert(3, "/ui/dialog.esc");
    ASSERT_NE(p, nullptr);
    // The value is one above the highest used slot: slot 3 gives 4, and 0 means that no slot is
    // used.
    EXPECT_EQ(ui_phigh(), 4u);
    ui_pshow(3);
    EXPECT_EQ(ui_pindex(), 3);
    // Removing the pointer that is being shown also resets the current index to -1. A second
    // removal finds the slot empty and answers false.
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
    // The window is called "fit" too, but the loop visits only its children, where the one named
    // "fit" is the group. That makes the static_cast valid.
    for (c_item_t* child = w->first_child; child; child = child->next_sibling)
        if (ui_view_t* v = ui_view_of(child); v && std::string(v->name) == "fit")
            group = static_cast<ui_group_t*>(v);
    ASSERT_NE(group, nullptr);
    // Left is the least of 10, 5 and 12, bottom the least of 10, 15 and 0, right the greatest of
    // 20, 15 and 30, and top the greatest of 20, 40 and 18.
    EXPECT_EQ(group->coords.left, 5.0f);
    EXPECT_EQ(group->coords.bottom, 0.0f);
    EXPECT_EQ(group->coords.right, 30.0f);
    EXPECT_EQ(group->coords.top, 40.0f);
}

}  // namespace
