// driver pages in a host run: a contract added at acme by clicks, the cheat's driver chosen for it on the driver page, shown in the company page's first row and saved
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/game/host_run/game_run.h"

namespace {

using run_script::click;
using run_script::pixel_x;
using run_script::pixel_y;

// Places of the sample window files, in reference units: the notebook's company page
// button, the company page's first row (add contract, choose driver, the driver's name
// 292..470 across, 372..346 high), the driver page's second list item (24-unit rows from
// 630) and its choose button.
constexpr float COMPANY_BUTTON_X = 125, COMPANY_BUTTON_Y = 666;
constexpr float ADD_X = 600, ADD_Y = 342;
constexpr float CHOOSE_DRIVER_X = 356, CHOOSE_DRIVER_Y = 355;
constexpr float NAME_LEFT = 292, NAME_RIGHT = 470, NAME_TOP = 372, NAME_BOTTOM = 346;
constexpr float SECOND_DRIVER_X = 294, SECOND_DRIVER_Y = 630 - 24 - 12;
constexpr float CHOOSE_X = 676, CHOOSE_Y = 522;

bool differ(const unsigned char* p, const unsigned char* q)
{
    return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
}

// Pixels of the first row's name area that differ from the row's colour at its right end.
unsigned name_pixels(const host_run_image_t& image)
{
    const unsigned left = pixel_x(NAME_LEFT), right = pixel_x(NAME_RIGHT);
    const unsigned top = pixel_y(NAME_TOP), bottom = pixel_y(NAME_BOTTOM);
    unsigned count = 0;
    for (unsigned y = top; y < bottom; ++y)
        for (unsigned x = left; x < right; ++x)
            count += differ(image.at(x, y), image.at(right + 2, y)) ? 1 : 0;
    return count;
}

TEST(driver_run, a_hired_driver_chosen_for_a_contract_at_acme_shows_in_its_row_and_is_saved)
{
    game_run_t run("driver_run");
    ASSERT_FALSE(run.folder.empty());
    ASSERT_TRUE(run.write_easy_career(1, "(120, 0, 69.5) (0; 0, 1, 0)"));
    // acme (the career's company 0) is given a rating that allows contracts.
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "100 uset g_developer 1", "101 cheat driver",
                "102 cheat rating 0", "110 ui s notebook:menu", "111 t_wait menu notebook",
                click("120", COMPANY_BUTTON_X, COMPANY_BUTTON_Y), "131 t_wait notebook company",
                click("140", ADD_X, ADD_Y), click("160", CHOOSE_DRIVER_X, CHOOSE_DRIVER_Y),
                "171 t_wait notebook driver", click("180", SECOND_DRIVER_X, SECOND_DRIVER_Y),
                click("200", CHOOSE_X, CHOOSE_Y), "211 t_wait notebook company", "230 screenshot", "231 save 1",
                "250 quit"});
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("t_wait: window 'company' of class 'notebook' is visible"), std::string::npos) << log;
    EXPECT_NE(log.find("t_wait: window 'driver' of class 'notebook' is visible"), std::string::npos) << log;
    for (const char* fault : {"is not a unit type name", "Wrong contract index", "[notebook]"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;

    // The saved career: acme's contract names the hired driver.
    const std::string saved = run.home_file("save/1/game.vkt");
    const size_t contract = saved.find("contract : ");
    ASSERT_NE(contract, std::string::npos) << saved;
    const size_t driver_link = saved.find(" driver: ", contract);
    ASSERT_NE(driver_link, std::string::npos) << saved.substr(contract);
    // Lines of the file end in "\r\n".
    const size_t name_end = saved.find_first_of("\r\n", driver_link);
    const std::string driver_name = saved.substr(driver_link + 9, name_end - driver_link - 9);
    EXPECT_NE(driver_name, "null");
    EXPECT_NE(saved.find("driver : " + driver_name + " {"), std::string::npos) << driver_name;

    host_run_image_t image;
    ASSERT_TRUE(host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", &image)) << log;
    ASSERT_EQ(image.width, 640u);
    const unsigned name = name_pixels(image);
    RecordProperty("name_pixels", int(name));
    EXPECT_GT(name, 30u) << "the driver's name in the company page's first row";
}

}  // namespace
