// entity file and process tests: ".esc" structures loaded through the memory manager, cloned, initialised by level, run and destroyed
#include <gtest/gtest.h>

#include <string>

#include "mvcore/timers/timers.h"
#include "mvcore/cpu/cpu_info.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/entity/entity_file.h"
#include "mvshared/entity/entity_proc.h"
#include "mvshared/entity/entity_reg.h"
#include "mvshared/ui/ui_resources.h"
#include "tests/mvshared/render/mm_test_host.h"
#include "tests/mvshared/entity/entity_test_classes.h"

using namespace morva;

namespace {

// Follows entity structures from ".esc" text to running entities. load writes a file and obtains
// it through the memory manager; words gives the client and server blocks of the result, and
// entities lists the entities of a block, parents first. The process tests clone such a structure
// into an entity_proc_t, initialise the clone, run frames with handler and destroy it again, with
// settle to finish the dying. The class entries here are registered for the length of a test, and
// the static log of level_probe_t records the order of the init and destroy calls.
entity_reg_t probe_class = entity_reg_of<probe_base_t>("probe");
entity_reg_t level_class = entity_reg_of<level_probe_t>("level");

class entity_file_test_t : public mm_fixture_t {
protected:
    void SetUp() override
    {
        // The base comes first, and the loader is then added to the manager it has set up.
        mm_fixture_t::SetUp();
        add_loader(&entity_esc_loader);
        entity_register(&probe_class);
        entity_register(&level_class);
        // The log and the failure switch are static and outlive a test, so both are reset here.
        level_probe_t::log.clear();
        level_probe_t::fail_enabled = false;
    }
    void TearDown() override
    {
        // The classes are taken out before the base is torn down, in reverse of SetUp.
        entity_unregister(&probe_class);
        entity_unregister(&level_class);
        mm_fixture_t::TearDown();
    }
    // Loads a file through the memory manager; the item (one reference held) or null.
    c_item_t* load(const std::string& path, const std::string& text)
    {
        // The leading slash is cut off because the file is written relative to the test folder,
        // while the manager is asked for the full path.
        write_file(path.substr(1), text);
        return mm_obtain(MM_LOAD | MM_KEEP_REF, string(path.c_str()), &entity_struct_u::unit_descriptor, 0);
    }
    static entity_struct_data_t* words(c_item_t* item)
    {
        // item must not be null, so a caller has to check the result of load first.
        return static_cast<entity_struct_u*>(item->unit)->get_data();
    }
    // The entity items of a block, parents first.
    static std::vector<c_item_t*> entities(c_item_t* block)
    {
        std::vector<c_item_t*> out(ENTITY_WORK_MAX);
        int n = entity_tree_collect(block, out.data(), ENTITY_WORK_MAX);
        // A negative result from the collection becomes an empty list, so the size check of the
        // caller fails instead of the resize.
        out.resize(n < 0 ? 0 : size_t(n));
        return out;
    }
    // Runs the process's frame steps until nothing is dying any more.
    static void settle(entity_proc_t& proc)
    {
        // The limit of eight frames keeps an entity that refuses to die from hanging the test; the
        // caller then finds the list not empty.
        for (int i = 0; i < 8 && proc.dying_list().get_count(); ++i)
            proc.system();
    }
};

TEST_F(entity_file_test_t, an_empty_file_or_parts_without_entities_give_null_words)
{
    // Blocks without entities are treated like missing ones: the load succeeds, and both pointers
    // in its data are null.
    for (const char* text : {"", "estruct { server { entities { } } client { entities { } pins { } } }"}) {
        c_item_t* item = load("/e.esc", text);
        ASSERT_NE(item, nullptr) << text << messages.all();
        ASSERT_NE(words(item), nullptr);
        EXPECT_EQ(words(item)->client, nullptr);
        EXPECT_EQ(words(item)->server, nullptr);
        item->release();
        free_all();
    }
}

TEST_F(entity_file_test_t, entities_nest_with_relative_offsets_values_and_rid_count)
{
    // Keywords may be in upper case. The repeated key "items" adds an element each time, and the
    // unknown key "nothing" costs a warning but not the load.
    c_item_t* item = load("/nest.esc", R"(# a window with two children
ESTRUCT {
  client {
    entities {
      entity "probe" { evalues { "name" : "top" "value" : "5" "items" : "1" "items" : "2" "rid" : "0x10" }
        entities {
          entity "probe" { evalues { "name" : "child \"one\"" } }
          entity "probe" { evalues { "name" : "child2" "nothing" : "1" } }
        }
      }
      entity "probe" { evalues { "name" : "second" } }
    }
    pins { connect { "top" : "out" "second" : "sum" } }
  }
}
)");
    ASSERT_NE(item, nullptr) << messages.all();
    EXPECT_TRUE(messages.has("trying to set unknown evalue [nothing]", message_t::WARNING)) << messages.all();
    c_item_t* block = words(item)->client;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(words(item)->server, nullptr);
    auto* header = static_cast<eblock_header_t*>(block->data);
    // The only rid in the text is 0x10, that is 16. The count is one more than the highest rid, so
    // that a table indexed by rid has a place for it.
    EXPECT_EQ(header->rid_count, 17u);
    // The block is one piece of memory: the header, then the four objects without gaps.
    EXPECT_EQ(header->size, sizeof(eblock_header_t) + 4 * sizeof(probe_base_t));

    std::vector<c_item_t*> items = entities(block);
    ASSERT_EQ(items.size(), 4u);
    // A parent comes before its children, and they come before its next sibling.
    const char* names[] = {"top", "child \"one\"", "child2", "second"};
    for (size_t i = 0; i < 4; ++i) {
        entity_t* e = entity_of_item(items[i]);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->name, names[i]);
        EXPECT_EQ(e->side, 0);
        EXPECT_EQ(e->item, items[i]);
    }
    EXPECT_EQ(items[1]->parent, items[0]);
    EXPECT_EQ(static_cast<entity_u*>(items[1]->unit)->offset, sizeof(probe_base_t)) << "relative to the parent";
    EXPECT_EQ(static_cast<entity_u*>(items[2]->unit)->offset, 2 * sizeof(probe_base_t));
    // second has no parent entity, so its offset counts from the start of the block: past the
    // header, top and the two children of top.
    EXPECT_EQ(static_cast<entity_u*>(items[3]->unit)->offset, sizeof(eblock_header_t) + 3 * sizeof(probe_base_t));
    auto* top = static_cast<probe_base_t*>(entity_of_item(items[0]));
    EXPECT_EQ(top->value, 5);
    EXPECT_EQ(top->item_count, 2u);
    item->release();
}

TEST_F(entity_file_test_t, errors_name_their_line_and_token_and_fail_the_load)
{
    struct {
        const char* text;
        const char* report;
    } cases[] = {
        {"estruct {\n client {\n entities { entity \"probe\" { evalues { \"a\" \"b\" } } }\n } }",
         "[estruct parse] syntax error in (anonymous) at line 3 - token [b]"},
        {"estructx { }", "unknown token : 'x' at line 1"},
        {"entity", "syntax error in () at line 1 - token [entity]"},
        {"estruct { server { entities { } } server { entities { } } }", "syntax error in (anonymous) at line 1 - token [server]"},
        {"estruct { client { entities { entity \"probe\" { evalues { \"name\" : \"open", "unterminated string"},
        {"estruct { client { entities { } } } // a comment to the end", nullptr},
    };
    for (const auto& c : cases) {
        messages.entries.clear();
        c_item_t* item = load("/bad.esc", c.text);
        if (!c.report) {
            EXPECT_NE(item, nullptr) << c.text << messages.all();
        } else {
            EXPECT_EQ(item, nullptr) << c.text;
            EXPECT_TRUE(messages.has(c.report)) << c.text << "\n" << messages.all();
            // Two messages belong to a failure: the parser gives the line and token, and the
            // loader adds the path of the file.
            EXPECT_TRUE(messages.has("[entity_loader] parse error in '/bad.esc'")) << messages.all();
        }
        if (item)
            item->release();
        // The next text uses the same path, so the result of this round has to go first.
        free_all();
    }
}

TEST_F(entity_file_test_t, an_unknown_class_is_left_out_with_its_values_and_children)
{
    c_item_t* item = load("/unknown.esc", R"(estruct { server { entities {
        entity "nothing" { evalues { "name" : "lost" } entities { entity "probe" { evalues { "name" : "orphan" } } } }
        entity "probe" { evalues { "name" : "kept" } } } } })");
    ASSERT_NE(item, nullptr) << messages.all();
    // Both messages appear although the load succeeds.
    EXPECT_TRUE(messages.has("trying to create unknown entity [nothing]")) << messages.all();
    EXPECT_TRUE(messages.has("unable to continue")) << messages.all();
    std::vector<c_item_t*> items = entities(words(item)->server);
    // orphan is of a known class but goes with its parent; kept, the next sibling, is not
    // affected.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_STREQ(entity_of_item(items[0])->name, "kept");
    // Entities of the server part have side 1, those of the client part side 0.
    EXPECT_EQ(entity_of_item(items[0])->side, 1);
    item->release();
}

TEST_F(entity_file_test_t, nesting_deeper_than_the_parent_stack_and_overlong_strings_are_refused)
{
    std::string text = "estruct { client { entities {";
    // Each level opens two braces that stay open, one for the entity and one for its list of
    // children, and the second loop closes the pair.
    for (int i = 0; i < 40; ++i)
        text += " entity \"probe\" { evalues { } entities {";
    for (int i = 0; i < 40; ++i)
        text += " } }";
    text += " } } }";
    EXPECT_EQ(load("/deep.esc", text), nullptr);
    EXPECT_TRUE(messages.has("entities nested too deep")) << messages.all();

    // Children of an unknown class count the same: 2,000 levels are refused, not recursed.
    for (const char* outer : {"probe", "nothing"}) {
        // The message of the previous file has the same text and would otherwise pass for this
        // one.
        messages.entries.clear();
        std::string unknown = "estruct { server { entities { entity \"" + std::string(outer) +
                              "\" { evalues { } entities {";
        for (int i = 0; i < 2000; ++i)
            unknown += " entity \"nothing\" { evalues { } entities {";
        // One more than the loop above, for the outer entity.
        for (int i = 0; i < 2001; ++i)
            unknown += " } }";
        unknown += " } } }";
        EXPECT_EQ(load("/unknown_deep.esc", unknown), nullptr) << outer;
        EXPECT_TRUE(messages.has("entities nested too deep")) << outer << messages.all();
    }

    const std::string long_name(3000, 'n');
    EXPECT_EQ(load("/long.esc", "estruct { client { entities { entity \"probe\" { evalues { \"name\" : \"" +
                                    long_name + "\" } } } } }"),
              nullptr);
    EXPECT_TRUE(messages.has("string too long")) << messages.all();
}

// Shared by two tests. The server entity is there to show that a process for side 0 leaves it
// alone, as it does not appear in the expected log.
const char* level_file = R"(estruct {
  client { entities {
    entity "level" { evalues { "name" : "first" "rid" : "1" } }
    entity "level" { evalues { "name" : "bad" } }
  } }
  server { entities { entity "level" { evalues { "name" : "server" } } } }
})";

TEST_F(entity_file_test_t, a_cloned_block_initialises_by_level_and_is_destroyed_by_level)
{
    c_item_t* item = load("/levels.esc", level_file);
    ASSERT_NE(item, nullptr) << messages.all();
    {
        // The inner scope ends the process before item is released, since the cloned block names
        // item as its source.
        entity_proc_t proc(0);
        c_item_t* block = proc.clone_eblock(item, false);
        ASSERT_NE(block, nullptr);
        auto* header = static_cast<eblock_header_t*>(block->data);
        // The file has a client and a server part, and the clone records that.
        EXPECT_EQ(header->both_sides, 1u);
        EXPECT_EQ(header->source, item);
        ASSERT_TRUE(proc.init_eblock(block));
        // The process keeps the block from here on, so block and header stay usable below without
        // this reference.
        block->release();
        EXPECT_EQ(header->rid_table[1], proc.awake_list().get_first()->ptr) << "rid 1 names the first entity";
        // The levels run across the block: both entities finish -10 before either begins 0. An
        // entity can therefore rely on what its neighbours did at lower levels.
        const std::vector<std::string> expected = {"init first -10", "init bad -10", "init first 0", "init bad 0",
                                                   "init first 10",  "init bad 10"};
        EXPECT_EQ(level_probe_t::log, expected);
        EXPECT_EQ(proc.awake_list().get_count(), 2u);
        EXPECT_EQ(proc.hold_count, 3);

        proc.handler();
        auto* first = static_cast<level_probe_t*>(entity_of_item(static_cast<c_item_t*>(proc.awake_list().get_first()->ptr)));
        EXPECT_EQ(first->handled, 1);
        proc.entity_sleep(first->item);
        proc.handler();
        // The count stays at 1 because the second handler call came after the entity was put to
        // sleep.
        EXPECT_EQ(first->handled, 1) << "a sleeping entity is not run";

        // Removes the init lines, so that the size below counts destroy calls alone.
        level_probe_t::log.clear();
        EXPECT_TRUE(proc.destroy_eblock(block));
        EXPECT_TRUE(level_probe_t::log.empty()) << "queued until the next frame";
        proc.handler();
        // Two entities with three levels each, again beginning at -10.
        EXPECT_EQ(level_probe_t::log.size(), 6u);
        EXPECT_EQ(level_probe_t::log[0], "destroy first -10");
        settle(proc);
        EXPECT_EQ(proc.blocks().get_count(), 0u);
        EXPECT_EQ(proc.dying_list().get_count(), 0u);
        // The count was 3 while the block was alive and has to return to 0, or something was not
        // let go.
        EXPECT_EQ(proc.hold_count, 0);
    }
    item->release();
}

TEST_F(entity_file_test_t, an_init_failure_reports_the_entity_and_removes_the_whole_block)
{
    c_item_t* item = load("/levels.esc", level_file);
    ASSERT_NE(item, nullptr) << messages.all();
    level_probe_t::fail_enabled = true;
    // Level -10 succeeds for both entities, and the failure comes in the middle of the sequence.
    level_probe_t::fail_level = 0;
    entity_proc_t proc(0);
    proc.set_name("probe_proc");
    c_item_t* block = proc.clone_eblock(item, false);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(proc.init_eblock(block));
    block->release();
    // The failing entity is reported once, and the second check shows the name of the process in
    // front of the message.
    EXPECT_EQ(messages.count_of("entity bad returned error code -1"), 1u) << messages.all();
    EXPECT_TRUE(messages.has("[probe_proc] entity bad returned error code -1")) << messages.all();
    // Both entities had reached level 0: their destroy levels ran.
    EXPECT_EQ(level_probe_t::log.back(), "destroy bad 10");
    // The process outlives item in this test, so the block made from it has to be gone before the
    // release below.
    settle(proc);
    EXPECT_EQ(proc.blocks().get_count(), 0u);
    EXPECT_EQ(proc.awake_list().get_count(), 0u);
    EXPECT_EQ(proc.dying_list().get_count(), 0u);
    EXPECT_EQ(proc.hold_count, 0);
    item->release();
}

uint64_t fake_cycles = 0;
uint64_t fake_step = 0;
uint64_t fake_cycle_source()
{
    // The counter advances on each read, so two reads in a row differ by exactly one fake_step
    // however long the code between them takes.
    return fake_cycles += fake_step;
}

TEST_F(entity_file_test_t, the_profiling_table_keeps_the_first_ten_of_twelve_equal_handlers)
{
    std::string text = "estruct { client { entities {";
    for (int i = 0; i < 12; ++i)
        text += " entity \"level\" { evalues { \"name\" : \"e" + std::to_string(i) + "\" } }";
    text += " } } }";
    c_item_t* item = load("/twelve.esc", text);
    ASSERT_NE(item, nullptr) << messages.all();
    entity_proc_t proc(0);
    c_item_t* block = proc.clone_eblock(item, false);
    ASSERT_TRUE(proc.init_eblock(block));
    block->release();

    // Every handler takes 150 microseconds: the counter moves that far between two reads.
    fake_step = 150 * uint64_t(cpu_get_cpu_speed());
    tmr_set_sources(nullptr, fake_cycle_source);
    entity_profile_cvar().set("1");
    proc.handler();
    entity_profile_cvar().set("0");
    // The switch and the real time sources are put back before the next ASSERT, which could leave
    // the test early and hand the fake clock to the tests that follow.
    tmr_set_sources(nullptr, nullptr);

    ASSERT_EQ(proc.profile_count(), ENTITY_PROFILE_SIZE);
    for (unsigned i = 0; i < ENTITY_PROFILE_SIZE; ++i) {
        // With equal times the order of running decides: e0 to e9 keep their places, and e10 and
        // e11 do not push them out.
        EXPECT_STREQ(entity_of_item(proc.profile_at(i).item)->name, ("e" + std::to_string(i)).c_str());
        EXPECT_STREQ(proc.profile_at(i).class_name, "level");
    }
    // The heading counts the twelve handlers, not the ten that fit the table.
    EXPECT_TRUE(messages.has("TOP HANDLERS(12)", message_t::MESSAGE)) << messages.all();
    EXPECT_TRUE(messages.has("---", message_t::MESSAGE));
    proc._destroy_eblock(block);
    settle(proc);
    item->release();
}

}  // namespace
