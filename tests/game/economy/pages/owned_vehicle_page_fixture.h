// test support: the truck or trailer page in the contract pages' career, with the page's own texts standing in for the translations
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "game/economy/vehicle_pound.h"
#include "game/ui/views/msgbox.h"
#include "mvshared/lcl/localize.h"
#include "tests/game/economy/pages/contract_pages_fixture.h"

namespace morva_test {

// The truck and trailer pages' own keys with their placeholders kept, so that a test sees what
// was put in; the other keys stay untranslated.
inline const char* owned_vehicle_page_text(const char* tag)
{
    static const std::pair<const char*, const char*> keys[] = {
        {"ui_trk_moving", "moving $TIME$"},
        {"ui_trl_moving", "moving $TIME$"},
        {"ui_driven_by", "driven by $NAME$"},
        {"ui_hauled_by", "hauled by $NAME$"},
        {"ui_you", "you"},
        {"ui_trk_parked_garage", "garage in $CITY$"},
        {"ui_trk_parked_parking", "lot in $CITY$"},
        {"ui_trl_parked_garage", "garage in $CITY$"},
        {"ui_trl_parked_parking", "lot in $CITY$"},
        {"ui_trk_not_oper", "out of order"},
        {"ui_trk_contract", "contract with $COMPANY$"},
        {"ui_trl_contract", "contract with $COMPANY$"},
        {"ui_trl_no_contract", "no contract"},
        {"ui_trl_not_in_use", "not in use"},
        {"ui_job", "$CARGO$ from $SRC_CITY$ to $TARGET_CITY$ for $COMPANY$"},
        {"ui_cross_over", "cross-over from $SRC_CITY$ to $TARGET_CITY$ for $COMPANY$"},
        {"ui_err_truck_assigned", "works for $NAME$"},
        {"ui_err_trailer_assigned", "works for $NAME$"},
        {"ui_sell_truck_msg", "sell $TRUCK$ for $PRICE$"},
        {"ui_sell_trailer_msg", "sell $TRAILER$ for $PRICE$"},
    };
    for (const auto& key : keys)
        if (std::string(tag) == key.first)
            return key.second;
    return nullptr;
}

inline bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace morva_test

// The page of the player's trucks or trailers by its name, the pages' keys translated while a
// test runs.
class owned_vehicle_page_test_t : public contract_pages_test_t {
protected:
    explicit owned_vehicle_page_test_t(const char* name) : m_name(name) {}
    void SetUp() override
    {
        contract_pages_test_t::SetUp();
        morva::lcl_api_request();
        morva::lcl_set_callback(morva_test::owned_vehicle_page_text);
    }
    void TearDown() override
    {
        morva::lcl_set_callback(nullptr);
        morva::lcl_api_release();
        contract_pages_test_t::TearDown();
    }
    morva::ui::window_u* owned_page() const { return page(m_name); }
    void park(morva::vehicle_u* v) { EXPECT_TRUE(economy->base_hq_pound->store_vehicle(v)); }
    // The page opened when hidden, and the list's item i selected.
    void show_item(unsigned i)
    {
        if (!visible(owned_page()))
            open(m_name);
        ASSERT_NE(owned_page(), nullptr) << messages.all();
        ASSERT_TRUE(list(owned_page(), 200)->select(i, true));
    }
    // The message box's text, the box then closed.
    std::string box_text()
    {
        box_frame();
        const std::string text = box_window() ? text_of(box_window(), morva::ui::MSGBOX_TEXT) : "<no box>";
        box_action(morva::ui::MSGBOX_BUTTON_CLOSE, morva::ui::act_activated, 1);
        return text;
    }
    // With a pick asked for: each refused item warns with its text and leaves the record empty
    // and the page up; the handed item leaves the page closed for the caller.
    void expect_picks(std::initializer_list<std::pair<unsigned, const char*>> refusals, unsigned handed)
    {
        for (const auto& [item, warning] : refusals) {
            show_item(item);
            ASSERT_TRUE(click(owned_page(), 600));
            EXPECT_TRUE(morva_test::has(box_text(), warning)) << item;
            ASSERT_TRUE(notebook()->has_context());
            EXPECT_EQ(notebook()->top_context().first.get(), nullptr) << item;
            EXPECT_TRUE(visible(owned_page()));
        }
        show_item(handed);
        ASSERT_TRUE(click(owned_page(), 600));
        EXPECT_FALSE(visible(owned_page())) << "the page closes for the caller";
    }

private:
    const char* m_name;
};
