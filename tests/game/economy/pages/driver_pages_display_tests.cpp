// driver pages on a display: the driver page's log grid with its duty line and hour labels apart, its truck picture clear of the company row, and the company page's green city labels on its map
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/commands/game_cvars.h"
#include "game/economy/driver.h"
#include "game/economy/pages/company_page.h"
#include "game/economy/player.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "game/ui/widgets/list.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/economy/pages/career_display_fixture.h"

using namespace morva;
using display_test::rgb_t;

namespace {

// The duty line's colour word FFFF0000: blue, as marked-up text reads colours (0xAABBGGRR).
const rgb_t LINE{0, 0, 255};
const rgb_t GREEN{0x30, 0xc0, 0x40};

// The sample driver page's log grid at layout 0: its left edge and top, and where in it
// the hours begin (24 units an hour) and the hour labels' band lies.
constexpr int GRID_LEFT = 232, GRID_TOP = 346, HOURS_LEFT = 120, LABELS_TOP = 372, LABELS_BOTTOM = 350;

// A career with acme in testville and riverton, and Ann hired with a log of today: off duty,
// driving from 6 to 14, off duty after.
class driver_pages_display_test_t : public morva_test::career_display_fixture_t {
protected:
    void fill_career() override
    {
        unit_system_t* system = unit_system_t::get_default();
        economy->game_time = 20 * 60;

        add_city("testville", "Testville", 600, 700);
        add_city("riverton", "Riverton", 1400, 700);
        add_company("Acme", {"testville", "riverton"});

        auto* ann = static_cast<driver_u*>(system->create_unit(driver_u::unit_descriptor));
        ann->name = "Ann";
        auto* day = static_cast<driving_log_u*>(system->create_unit(driving_log_u::unit_descriptor));
        day->add_event(LOG_STATE_OFF_DUTY, 0);
        day->add_event(LOG_STATE_DRIVING, 6);
        day->add_event(LOG_STATE_OFF_DUTY, 14);
        day->add_event(LOG_STATE_OFF_DUTY, 24);
        ann->driving_log.resize(1);
        ann->driving_log.last().set(day);
        ann->current_log_idx = 0;
        ASSERT_TRUE(economy->player->hire_driver(ann));
    }
    // Pixels of the duty line in a band of the grid: x from and to (grid units), around a state's row.
    int line_in_row(int from, int to, uint32_t state) const
    {
        const int y = GRID_TOP - int(state) * 30 - 16;
        return count_near(GRID_LEFT + from, GRID_LEFT + to, y + 6, y - 14, LINE, 40);
    }
};

}  // namespace

TEST_F(driver_pages_display_test_t, the_log_grid_draws_the_driving_hours_on_the_driving_row)
{
    notebook->open_page("driver", "");
    ui::window_u* page = ui::wget("notebook", "driver", true);
    ASSERT_NE(page, nullptr);
    ui::list_u* list = static_cast<ui::list_u*>(page->get(100, false));
    ASSERT_TRUE(list->select(1, true));
    frames_until_drawn(GRID_LEFT + 300, GRID_TOP - 100);
    frame();
    // Driving from 6 (x 264) to 14 (x 456), inside the hour lines that end it.
    EXPECT_GT(line_in_row(270, 450, LOG_STATE_DRIVING), 180 * 3) << m_messages.all();
    EXPECT_EQ(line_in_row(270, 450, LOG_STATE_OFF_DUTY), 0);
    EXPECT_EQ(line_in_row(464, 658, LOG_STATE_DRIVING), 0) << "nothing past 14 on the driving row";
    // Off duty before 6 and after 14, from the grid's start.
    EXPECT_GT(line_in_row(124, 258, LOG_STATE_OFF_DUTY), 100);
    EXPECT_GT(line_in_row(464, 688, LOG_STATE_OFF_DUTY), 100);
    EXPECT_EQ(line_in_row(124, 258, LOG_STATE_DRIVING), 0);
}

// On the 24-hour clock, whose labels are the widest run of numbers. (The 12-hour clock's
// words come from the texts, which this host leaves untranslated; where its labels stand
// is told by the driver page tests.)
TEST_F(driver_pages_display_test_t, the_hour_labels_stand_apart_each_over_its_line)
{
    const std::string before = game_vars::g_clock_24.get_text();
    for (const char* clock : {"1"}) {
        game_vars::g_clock_24.set(clock);
        notebook->open_page("driver", "");
        ui::window_u* page = ui::wget("notebook", "driver", true);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(static_cast<ui::list_u*>(page->get(100, false))->select(1, true));
        frames_until_drawn(GRID_LEFT + 300, GRID_TOP - 100);
        frame();
        // The columns of the labels' band that hold glyphs: any pixel there unlike the
        // band's colour at its right end, past the totals' heading.
        const rgb_t ground = at(GRID_LEFT + 750, (LABELS_TOP + LABELS_BOTTOM) / 2);
        std::vector<bool> inked(display_test::WIDTH, false);
        for (int x = GRID_LEFT; x < GRID_LEFT + 752; ++x)
            for (int y = LABELS_BOTTOM; y < LABELS_TOP && !inked[x]; ++y)
                inked[x] = !display_test::near(at(x, y), ground, 40);
        // Between the lines of two neighbouring hours a label ends and the next begins:
        // at least four clear columns there, so that they stay apart at 640 x 480 too.
        for (int h = 0; h < 23; ++h) {
            const int from = GRID_LEFT + HOURS_LEFT + 24 * h, to = from + 24;
            int clear = 0, longest = 0;
            for (int x = from; x <= to; ++x) {
                clear = inked[x] ? 0 : clear + 1;
                longest = std::max(longest, clear);
            }
            EXPECT_GE(longest, 4) << "hours " << h << " and " << h + 1 << " with g_clock_24 " << clock;
        }
        // Every hour has its label: glyphs within 8 units of each hour's line.
        for (int h = 1; h < 24; ++h) {
            const int line = GRID_LEFT + HOURS_LEFT + 24 * h;
            bool any = false;
            for (int x = line - 8; x <= line + 8; ++x)
                any = any || inked[x];
            EXPECT_TRUE(any) << "hour " << h << " with g_clock_24 " << clock;
        }
        notebook->close_page();
    }
    game_vars::g_clock_24.set(before.c_str());
}

TEST_F(driver_pages_display_test_t, the_truck_picture_stands_below_the_company_row_clear_of_its_caption_and_value)
{
    // The player drives a truck of their own: the page shows its picture under the rows.
    auto* definition = hold<driveable_vehicle_data_u>();
    definition->name = "Box truck";
    definition->preview = "box";
    auto* truck = hold<vehicle_u>();
    truck->permanent_vehicle_data.set(definition);
    ASSERT_TRUE(economy->player->add_truck(truck));
    economy->player->assigned_truck.set(truck);
    notebook->open_page("driver", "");
    ui::window_u* page = ui::wget("notebook", "driver", true);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(static_cast<ui::list_u*>(page->get(100, false))->select(0, true));
    const ui::view_u* picture = page->get(110, false);
    const ui::view_u* caption = page->get(18, false);
    const ui::view_u* value = page->get(150, false);
    ASSERT_TRUE(picture && caption && value);
    frames_until_drawn(GRID_LEFT + 300, GRID_TOP - 100);
    frame();
    // The truck's red paint (0xC03030) in its picture, none of it in the company row, whose
    // caption and value show their letters.
    const rgb_t paint{0xc0, 0x30, 0x30};
    const ui_rect_t pic = picture->get_coords(), row = caption->get_coords(), shown = value->get_coords();
    EXPECT_GT(count_near(int(pic.left), int(pic.right), int(pic.top), int(pic.bottom), paint, 20), 200)
        << m_messages.all();
    EXPECT_EQ(count_near(int(row.left), int(shown.right), int(row.top), int(row.bottom), paint, 60), 0);
    const rgb_t letters{255, 255, 255};
    EXPECT_GT(count_near(int(row.left), int(row.right), int(row.top), int(row.bottom), letters, 80), 10);
    EXPECT_GT(count_near(int(shown.left), int(shown.right), int(shown.top), int(shown.bottom), letters, 80), 5);
}

TEST_F(driver_pages_display_test_t, the_company_map_shows_a_green_label_at_each_of_its_cities)
{
    notebook->open_page("company", "");
    ui::window_u* page = ui::wget("notebook", "company", true);
    ASSERT_NE(page, nullptr);
    ui::view_u* map = page->get(1000, false);
    ASSERT_NE(map, nullptr);
    frames_until_drawn((int(map->coords_l) + int(map->coords_r)) / 2, (int(map->coords_t) + int(map->coords_b)) / 2);
    frame();
    // The country map spans 2041 x 1342 units (y down); a 16 x 16 label is centred on its
    // city's place: Testville (600, 700) and Riverton (1400, 700).
    const float map_left = map->coords_l, map_top = map->coords_t;
    const float map_width = map->coords_r - map->coords_l, map_height = map->coords_t - map->coords_b;
    const struct {
        const char* name;
        float ui_x, ui_y;
    } places[] = {{"city.testville", 600, 700}, {"city.riverton", 1400, 700}};
    int greens = 0;
    for (const auto& place : places) {
        const char* name = place.name;
        const float left = map_left + map_width * place.ui_x / 2041.0f - 8.0f;
        const float bottom = map_top - map_height * place.ui_y / 1342.0f - 8.0f;
        const int green = count_near(int(left), int(left) + 16, int(bottom) + 16, int(bottom), GREEN, 40);
        EXPECT_GT(green, 20) << name << " " << display_test::text(at(int(left) + 8, int(bottom) + 8));
        greens += green;
    }
    // Nowhere else on the map.
    const int all = count_near(int(map->coords_l), int(map->coords_r), int(map->coords_t), int(map->coords_b), GREEN, 40);
    EXPECT_EQ(all, greens);
}

