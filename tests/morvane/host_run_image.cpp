// screenshots of host runs: reading a PNG file, comparing and counting pixel colours and checking the interface's test window with its panel
#include "tests/morvane/host_run_image.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <gtest/gtest.h>

bool host_run_read_png(const std::string& path, host_run_image_t* out)
{
    png_image image{};
    // libpng checks the version field, so it must be set in the zeroed structure before the read
    // begins.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The format is chosen after the header is read and before the size is computed: three bytes
    // per pixel make 640 x 480 come to 921600 bytes.
    image.format = PNG_FORMAT_RGB;
    out->width = image.width;
    out->height = image.height;
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps from the top, the layout at() computes
    // with.
    return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

bool host_run_near(const unsigned char* p, int r, int g, int b)
{
    return std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
}

void expect_test_window_panel(const host_run_image_t& image, int r, int g, int b)
{
    // The size is asserted first because at() does not check its coordinates.
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    for (auto [x, y] : {std::pair{320u, 240u}, std::pair{200u, 150u}, std::pair{440u, 330u}})
        EXPECT_TRUE(host_run_near(image.at(x, y), 0xE0, 0x80, 0x20))
            << x << "," << y << ": " << int(image.at(x, y)[0]) << " " << int(image.at(x, y)[1]) << " "
            << int(image.at(x, y)[2]);
    // These points lie just outside or far from the window: x 190 is 5 pixels left of its edge at
    // 195, y 340 is 6 below 334.
    for (auto [x, y] : {std::pair{10u, 10u}, std::pair{190u, 240u}, std::pair{320u, 340u}})
        EXPECT_TRUE(host_run_near(image.at(x, y), r, g, b))
            << x << "," << y << ": " << int(image.at(x, y)[0]) << " " << int(image.at(x, y)[1]) << " "
            << int(image.at(x, y)[2]);
}
