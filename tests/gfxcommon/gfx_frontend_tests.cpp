// graphics front end tests: drivers and devices, buffers across device changes, render cvars, captures and the immediate cache
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gfxcommon/rend_proc.h"
#include "host_api/gfx_cache_data.h"
#include "host_api/host_api_exports.h"
#include "morvane/gfx_frontend.h"
#include "morvane/gfx_immediate.h"
#include "morvane/mm_plain.h"
#include "mvcore/math/shapes.h"
#include "mvshared/cvar/cvar.h"
#include "mvcore/math/frustum.h"
#include "mvshared/render/parameter_packet.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_view.h"
#include "tests/gfxcommon/gfx_test_support.h"
#include "tests/gfxcommon/recording_driver.h"
#include "tests/mvcore/message_capture.h"

using namespace morva;
using namespace morva_test;

namespace {

// Exercises the graphics front end against recording drivers and devices, which note the calls
// they get instead of drawing. Both devices write to one log, so a test can compare the exact
// order of calls even across a change of device. SetUp starts the front end on top of the host
// fixture, and TearDown takes away the rendering device before the device shutdown, the drivers
// and the front end itself. Tests that need the immediate cache call gfx_init_devices first, and
// most expected values are worked out from small inputs in the test.
struct frontend_test_t : gfx_host_test_t {
    void SetUp() override
    {
        gfx_host_test_t::SetUp();
        gfx_startup();
    }

    void TearDown() override
    {
        // With the device unset first, the buffers are destroyed on it while the front end is
        // still running.
        gfx_set_rendering_device(nullptr);
        gfx_shutdown_devices();
        for (r_driver_t* driver : registered)
            gfx_driver_unregister(driver);
        gfx_teardown();
        gfx_host_test_t::TearDown();
    }

    // The driver is noted only after it was accepted, so TearDown does not try to unregister one
    // that the table refused.
    void add_driver(r_driver_t* driver)
    {
        ASSERT_TRUE(gfx_driver_register(driver));
        registered.push_back(driver);
    }

    std::vector<r_driver_t*> registered;
    // Declared ahead of the devices, which keep its address: members are built in this order and
    // destroyed in reverse, so the log outlives both.
    call_log_t log;
    recording_device_t first{"first", &log};
    recording_device_t second{"second", &log};
    message_capture_t messages;
};

TEST_F(frontend_test_t, driver_table_holds_four_and_finds_names_exactly)
{
    recording_driver_t drivers[5];
    const char* names[5] = {"a", "b", "ogldrv", "c", "d"};
    for (int i = 0; i < 4; ++i) {
        drivers[i].short_name = names[i];
        add_driver(&drivers[i]);
    }
    drivers[4].short_name = names[4];
    // Four drivers fill the table; the fifth is refused with a message and the count stays at 4.
    EXPECT_FALSE(gfx_driver_register(&drivers[4]));
    EXPECT_TRUE(messages.has("[gfx] Driver table overflow.")) << messages.all();
    EXPECT_EQ(gfx_driver_count(), 4u);
    EXPECT_EQ(gfx_driver_enum(string("ogldrv")), &drivers[2]);
    // Names are compared with their case: the same letters in capitals find nothing.
    EXPECT_EQ(gfx_driver_enum(string("OGLDRV")), nullptr);
    EXPECT_TRUE(messages.has("[gfx] Driver (OGLDRV) not in driver table.")) << messages.all();
    EXPECT_EQ(gfx_driver_get(4), nullptr);
    EXPECT_STREQ(gfx_driver_name(&drivers[2]), "ogldrv");

    // Unregistering keeps the others in order.
    EXPECT_TRUE(gfx_driver_unregister(&drivers[1]));
    // TearDown unregisters what this list names, so a driver unregistered by hand has to be taken
    // out here as well.
    registered.erase(registered.begin() + 1);
    // The table closes the gap: after "b" goes from index 1, "ogldrv" moves from index 2 to 1.
    EXPECT_EQ(gfx_driver_get(1), &drivers[2]);
    EXPECT_FALSE(gfx_driver_unregister(&drivers[1]));
    EXPECT_TRUE(messages.has("[gfx] Driver not in driver table.")) << messages.all();

    drivers[0].device_register(first);
    drivers[0].device_register(second);
    EXPECT_EQ(gfx_device_count(&drivers[0]), 2u);
    EXPECT_EQ(gfx_device_enum(&drivers[0], string("second")), &second);
    EXPECT_EQ(gfx_device_enum(&drivers[0], string("Second")), nullptr);
    EXPECT_TRUE(messages.has("[gfx] Unrecognized device (Second) in driver (a).")) << messages.all();
    // A null driver is an accepted input that gives null and its own message.
    EXPECT_EQ(gfx_device_enum(nullptr, string("second")), nullptr);
    EXPECT_TRUE(messages.has("[gfx] device enum: NULL driver provided!")) << messages.all();
}

TEST_F(frontend_test_t, init_devices_enumerates_each_driver_and_starts_the_render_process)
{
    recording_driver_t a, b;
    add_driver(&a);
    add_driver(&b);
    gfx_init_devices();
    EXPECT_EQ(a.enumerations, 1);
    EXPECT_EQ(b.enumerations, 1);
    // The render process and the cache at its starting size are both there once the devices have
    // been initialised, even though these drivers have no devices registered.
    EXPECT_NE(rend_proc_get(), nullptr);
    EXPECT_EQ(gfx_cache_size(), GFX_CACHE_START_SIZE);
}

TEST_F(frontend_test_t, switching_the_rendering_device_rebuilds_every_buffer)
{
    using v = std::vector<std::string>;
    // The call returns the device that was set before, here none. Setting the first device already
    // makes one buffer of size 0, which the front end owns.
    EXPECT_EQ(gfx_set_rendering_device(&first), nullptr);
    EXPECT_EQ(log.calls, (v{"first.buffer_create(0)"}));  // the default buffer
    log.calls.clear();
    r_buffer_t* a = gfx_alloc_buffer(100, R_BUFFER_VERTEX);
    r_buffer_t* b = gfx_alloc_buffer(200, R_BUFFER_INDEX);
    ASSERT_TRUE(a && b);
    // A new buffer starts without references, unlike a packet or proto, which starts with one for
    // its caller.
    EXPECT_EQ(a->ref_count, 0);
    EXPECT_EQ(log.calls, (v{"first.buffer_create(100)", "first.buffer_create(200)"}));
    log.calls.clear();
    EXPECT_EQ(gfx_set_rendering_device(&second), &first);
    // The old device gives up all its buffers before the new one makes any. Both halves run in the
    // same order: the default buffer, then the others as they were allocated.
    EXPECT_EQ(log.calls, (v{"first.buffer_destroy(0)", "first.buffer_destroy(100)", "first.buffer_destroy(200)",
                            "second.buffer_create(0)", "second.buffer_create(100)", "second.buffer_create(200)"}));
    log.calls.clear();
    gfx_free_buffer(a);
    gfx_free_buffer(nullptr);
    gfx_free_buffer(gfx_get_default_buffer());  // kept
    // Of the three calls only the one for a reaches the device: null is ignored and the default
    // buffer is not freed by callers.
    EXPECT_EQ(log.calls, (v{"second.buffer_destroy(100)"}));
    log.calls.clear();
    EXPECT_EQ(gfx_set_rendering_device(nullptr), &second);
    EXPECT_EQ(log.calls, (v{"second.buffer_destroy(0)", "second.buffer_destroy(200)"}));
    // The switch to no device destroyed the hardware side of b, but the buffer object itself is
    // still the caller's to free.
    gfx_free_buffer(b);
}

TEST_F(frontend_test_t, protos_and_packets_come_from_their_pools)
{
    r_packet_t* packet = gfx_alloc_packet();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->ref_count, 1);
    EXPECT_EQ(packet->buffer, gfx_get_default_buffer());
    // One reference is the front end's own and the other is the packet's.
    EXPECT_EQ(gfx_get_default_buffer()->ref_count, 2);
    r_proto_t* proto = gfx_alloc_proto();
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->ref_count, 1);
    EXPECT_EQ(proto->vpacket[0], nullptr);
    proto->set_vpacket(0, packet);
    // set_vpacket took a reference of its own, so the test gives up its first one and leaves the
    // proto as the last holder.
    packet->release();
    proto->release();  // takes the packet with it
    // The count falls from 2 to 1 only if releasing the proto released the packet, and the packet
    // in turn its buffer.
    EXPECT_EQ(gfx_get_default_buffer()->ref_count, 1);
}

TEST_F(frontend_test_t, texture_settings_read_clamped_and_reload_textures_once)
{
    cvar_t* detail = cvar_get("r_texture_detail");
    cvar_t* anisotropy = cvar_get("r_anisotropy_factor");
    ASSERT_TRUE(detail && anisotropy);
    // Both settings are stored as given and limited when read: a detail of 7 reads as 2 and -1 as
    // 0, and an anisotropy factor of 3.5 reads as 1. Without a rendering device both read as 0.
    ASSERT_TRUE(detail->set("7"));
    ASSERT_TRUE(anisotropy->set("3.5"));
    EXPECT_EQ(gfx_get_texture_detail(), 0);  // no rendering device
    EXPECT_EQ(gfx_get_anisotropy_factor(), 0.0f);
    gfx_set_rendering_device(&first);
    EXPECT_EQ(gfx_get_texture_detail(), 2);
    EXPECT_EQ(gfx_get_anisotropy_factor(), 1.0f);
    ASSERT_TRUE(detail->set("-1"));
    EXPECT_EQ(gfx_get_texture_detail(), 0);
    EXPECT_FALSE(gfx_quirks_enabled());

    // A texture's hardware copy goes at the next swap, once.
    write_file("t.bin", "x");
    c_item_t* texture = _mm_obtain_resource(7, string("/t.bin"), nullptr, 0);
    ASSERT_NE(texture, nullptr);
    texture->hw_kind = 5;
    // The flag is set by hand to stand for an uploaded copy, as nothing was really uploaded.
    texture->flags |= CI_HW_VALID;
    // The change of detail above is still pending, so this swap drops the copy. The next swap
    // finds nothing pending and leaves the flag alone.
    EXPECT_TRUE(gfx_swapbuffers(&first.context));
    EXPECT_FALSE(texture->has(CI_HW_VALID));
    texture->flags |= CI_HW_VALID;
    EXPECT_TRUE(gfx_swapbuffers(&first.context));
    EXPECT_TRUE(texture->has(CI_HW_VALID));
    EXPECT_EQ(log.count_of("first.swap_buffers"), 2u);
    texture->release();
}

TEST_F(frontend_test_t, desktop_mode_falls_back_without_a_display_and_active_flag_is_kept)
{
    const r_display_mode_t* mode = gfx_get_desktop_mode();
    ASSERT_NE(mode, nullptr);
    EXPECT_GT(mode->width, 0u);
    EXPECT_EQ(mode->reserved, 0u);
    EXPECT_FALSE(gfx_is_active());
    gfx_set_active(true);
    EXPECT_TRUE(gfx_is_active());
    gfx_set_active(false);
    // The fields start out nonzero, so the zero sum below shows that the call wrote them and did
    // not just leave them as they were.
    r_display_mode_t current = {1, 2, 3, 4, 5};
    EXPECT_TRUE(gfx_mode_current(nullptr, &current));
    EXPECT_EQ(current.width + current.height + current.refresh + current.reserved, 0u);
}

// The captures are plain functions without a context argument, so they leave their results in
// these globals; the test clears both before it queues anything.
std::vector<std::string> capture_order;
std::vector<std::vector<uint8_t>> captured;
void capture_a(const hbmp_t* image)
{
    capture_order.push_back("a");
    const uint8_t* p = static_cast<const uint8_t*>(image->data);
    // The pixels are copied, because the image is only borrowed for the call. At 3 bytes a pixel,
    // 4 by 2 pixels make 24 bytes.
    captured.emplace_back(p, p + image->width * image->height * 3);
}
void capture_b(const hbmp_t* image)
{
    capture_order.push_back("b");
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->type, hbmp_rgb);
    const uint8_t* p = static_cast<const uint8_t*>(image->data);
    captured.emplace_back(p, p + image->width * image->height * 3);
}

TEST_F(frontend_test_t, queued_captures_share_one_framebuffer_read_last_queued_first)
{
    capture_order.clear();
    captured.clear();
    // The return value is the number of captures now waiting.
    EXPECT_EQ(gfx_screen_capture(capture_a), 1u);
    EXPECT_EQ(gfx_screen_capture(capture_b), 2u);
    EXPECT_EQ(gfx_try_capture(&first.context), 0);
    // Two captures were served by one read of the framebuffer, which is why their pixels are
    // compared below.
    EXPECT_EQ(log.count_of("first.get_image"), 1u);
    EXPECT_EQ(capture_order, (std::vector<std::string>{"b", "a"}));
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0], captured[1]);
    // Index 23 is the last of the 24 bytes, so the image arrived to its end.
    EXPECT_EQ(captured[0][23], 23);
    // Nothing pending: no read.
    gfx_try_capture(&first.context);
    EXPECT_EQ(log.count_of("first.get_image"), 1u);
    // At most four wait.
    for (int i = 0; i < 6; ++i)
        gfx_screen_capture(capture_a);
    // Six calls in the loop and this one make seven, yet the count stops at 4.
    EXPECT_EQ(gfx_screen_capture(capture_a), 4u);
}

TEST_F(frontend_test_t, forwards_reach_the_device_context_and_drawable)
{
    gfx_set_rendering_device(&first);
    gfx_begin_frame(&first);
    gfx_end_frame(&first);
    gfx_fbuffer_destroy(gfx_fbuffer_create(&first, nullptr, 0));
    first.texel_offset = 0.5f;
    EXPECT_EQ(gfx_texel_offset(&first), 0.5f);
    // The first entry is the default buffer made when the rendering device was set, not one of the
    // forwarded calls.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first.buffer_create(0)", "first.begin_frame", "first.end_frame",
                                                   "first.fbuffer_destroy"}));
    first.context.stats[0] = 9;
    gfx_reset_stats(&first.context);
    EXPECT_EQ(first.context.stats[0], 0u);
    // The state is asked before gfx_device_init, so it has to read as not initialised.
    EXPECT_EQ(gfx_device_get_hw_state(&first), int32_t(HW_DEVICE_NOT_INITIALISED));
    EXPECT_TRUE(gfx_device_init(&first));

    first.paths[0] = 3;
    first.paths[1] = 7;
    first.path_count = 2;
    EXPECT_EQ(gfx_available_path_count(&first), 2u);
    // The second argument is an index into the list and the result is the path's number: index 1
    // gives 7. gfx_is_path_available below takes the number itself.
    EXPECT_EQ(gfx_available_path(&first, 1), 7);
    EXPECT_TRUE(gfx_is_path_available(&first, 3));
    EXPECT_FALSE(gfx_is_path_available(&first, 4));

    // Hardware uploads go to the rendering device's current context.
    write_file("t.bin", "x");
    c_item_t* item = _mm_obtain_resource(7, string("/t.bin"), &plain_u::unit_descriptor, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(gfx_hw_load(item));  // no current context yet
    first.context.make_current();
    EXPECT_TRUE(gfx_hw_load(item));
    EXPECT_TRUE(gfx_hw_free(item));
    // The load refused for want of a context left no entry, otherwise the sum would be 3.
    EXPECT_EQ(log.count_of("hw_load(/t.bin)") + log.count_of("hw_free(/t.bin)"), 2u);

    item->release();
}

TEST_F(frontend_test_t, cache_allocations_fit_exactly_and_an_overflow_grows_the_next_frame)
{
    gfx_init_devices();
    ASSERT_EQ(gfx_cache_size(), 524288u);
    uint8_t* first_block = static_cast<uint8_t*>(gfx_cache_alloc(1000));
    ASSERT_NE(first_block, nullptr);
    gfx_cache_push();
    uint8_t* a = static_cast<uint8_t*>(gfx_cache_alloc(10));
    // Blocks follow each other without padding: the first takes bytes 0 to 999, so the next begins
    // at 1000 even for a size of 10. A caller that needs alignment gets none from here.
    EXPECT_EQ(a, first_block + 1000);
    EXPECT_NE(gfx_cache_alloc(20), nullptr);
    gfx_cache_pop();
    // The pop goes back to the mark at 1000 and gives up the 10 and 20 bytes taken since, so the
    // same address is handed out again.
    EXPECT_EQ(gfx_cache_alloc(5), a);
    // With 1005 bytes in use, 523283 are left. One byte more is refused and uses up nothing, as
    // the exact remainder still fits on the next line.
    EXPECT_EQ(gfx_cache_alloc(524288 - 1005 + 1), nullptr);
    EXPECT_NE(gfx_cache_alloc(524288 - 1005), nullptr);
    EXPECT_EQ(gfx_cache_alloc(1), nullptr);
    gfx_cache_sweep();
    // The sweep grows the cache by half, 524288 + 262144 = 786432, and does so once although two
    // allocations were refused. Growth waits for the sweep because blocks handed out earlier point
    // into the old memory.
    EXPECT_EQ(gfx_cache_size(), 786432u);
    EXPECT_TRUE(messages.has("[r_cache] resizing immediate cache to 786432 bytes", message_t::MESSAGE))
        << messages.all();
    // A frame that fits leaves the size alone.
    EXPECT_NE(gfx_cache_alloc(16), nullptr);
    gfx_cache_sweep();
    EXPECT_EQ(gfx_cache_size(), 786432u);
    gfx_cache_pop();  // no push: refused
    EXPECT_TRUE(messages.has("[r_cache] cache pop without a push")) << messages.all();
    // The mark stack is bounded: a push too deep is refused, the marks below stay.
    for (int i = 0; i < 40; ++i)
        gfx_cache_push();
    EXPECT_TRUE(messages.has("[r_cache] more than 32 nested cache marks")) << messages.all();
    gfx_cache_sweep();
}

TEST_F(frontend_test_t, cache_data_copies_the_named_arrays_behind_a_record)
{
    gfx_init_devices();
    const float positions[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const float texcoords[] = {0, 0, 1, 0, 1, 1};
    const uint32_t colour = 0xFF00FF00;
    const uint16_t indices[] = {0, 1, 2};
    // Zeroed first, so the fields that the flags do not name are null or 0.
    gfx_cache_data_t data = {};
    data.flags = GFX_CACHE_POSITIONS | GFX_CACHE_ONE_COLOR | GFX_CACHE_TEXCOORDS | GFX_CACHE_INDICES;
    data.primitive = R_PRIM_TRIANGLES;
    data.proto_flags = 0x10;
    data.vertex_count = 3;
    data.index_count = 3;
    data.positions = positions;
    data.texcoords = texcoords;
    data.colors = &colour;
    data.indices = indices;
    r_proto_t* proto = gfx_cache_data(&data);
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->primitive, uint32_t(R_PRIM_TRIANGLES));
    EXPECT_EQ(proto->flags, 0x10u);
    EXPECT_EQ(proto->params, ui_get_parameter_packet_array());
    r_packet_t* vp = proto->vpacket[0];
    ASSERT_TRUE(vp && proto->ipacket);
    EXPECT_EQ(vp->ref_count, 1);  // held by the proto only
    // Layout 5 is 1 for texture coordinates plus 4 for a single colour; the test of the layouts
    // below goes through the numbering.
    EXPECT_EQ(vp->vertex_layout, gfx_vertex_layout(5));
    // An accessor gets this word to work with and returns the address of a pointer to the data,
    // hence the extra dereference in each read below.
    uintptr_t scratch = 0;
    const r_packet_fibre_t& pos = vp->vertex_layout->fibres[0];
    const float* copied = reinterpret_cast<const float*>(*pos.accessor(&scratch, vp));
    // A different address shows that the array was copied, and the ninth float shows that all
    // three positions came along.
    EXPECT_NE(copied, positions);
    EXPECT_EQ(copied[8], 9.0f);
    EXPECT_EQ(vp->vertex_layout->count(vp), 3u);
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(*vp->vertex_layout->fibres[3].accessor(&scratch, vp)), colour);
    EXPECT_EQ(proto->ipacket->index_layout->count(proto->ipacket), 3u);
    const uint16_t* copied_indices =
        reinterpret_cast<const uint16_t*>(*proto->ipacket->index_layout->accessor(&scratch, proto->ipacket));
    EXPECT_EQ(copied_indices[2], 2);
    proto->release();

    // In place: only the record, pointing at the caller's arrays.
    data.flags |= GFX_CACHE_IN_PLACE;
    proto = gfx_cache_data(&data);
    ASSERT_NE(proto, nullptr);
    // With the in-place flag the caller's arrays have to live as long as the proto is used, since
    // it points straight at them.
    EXPECT_EQ(reinterpret_cast<const float*>(*proto->vpacket[0]->vertex_layout->fibres[0].accessor(&scratch,
                                                                                               proto->vpacket[0])),
              positions);
    proto->release();

    // Indices asked for without any: nothing, and nothing allocated.
    void* before = gfx_cache_alloc(0);
    data.index_count = 0;
    EXPECT_EQ(gfx_cache_data(&data), nullptr);
    EXPECT_EQ(gfx_cache_alloc(0), before);
}

// The index is a sum: 1 for texture coordinates, 2 for a colour per vertex, 4 for one colour, 6
// for normals. Normals, colours and texture coordinates give 6 + 2 + 1 = 9. An index can be
// computed for a mix that has no layout, such as 2 or 6, and gfx_vertex_layout then returns null.
TEST_F(frontend_test_t, layouts_follow_texture_normal_and_colour_flags)
{
    struct case_t {
        uint32_t flags;
        unsigned index;
        bool exists;
    } cases[] = {
        {GFX_CACHE_POSITIONS, 0, true},
        {GFX_CACHE_POSITIONS | GFX_CACHE_TEXCOORDS, 1, true},
        {GFX_CACHE_POSITIONS | GFX_CACHE_COLORS, 2, false},
        {GFX_CACHE_POSITIONS | GFX_CACHE_COLORS | GFX_CACHE_TEXCOORDS, 3, true},
        {GFX_CACHE_POSITIONS | GFX_CACHE_ONE_COLOR, 4, true},
        {GFX_CACHE_POSITIONS | GFX_CACHE_ONE_COLOR | GFX_CACHE_TEXCOORDS, 5, true},
        {GFX_CACHE_POSITIONS | GFX_CACHE_NORMALS, 6, false},
        {GFX_CACHE_POSITIONS | GFX_CACHE_NORMALS | GFX_CACHE_TEXCOORDS, 7, true},
        {GFX_CACHE_POSITIONS | GFX_CACHE_NORMALS | GFX_CACHE_COLORS | GFX_CACHE_TEXCOORDS, 9, true},
        {GFX_CACHE_POSITIONS | GFX_CACHE_NORMALS | GFX_CACHE_ONE_COLOR | GFX_CACHE_TEXCOORDS, 11, true},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(gfx_layout_index(c.flags), c.index) << c.flags;
        EXPECT_EQ(gfx_vertex_layout(c.index) != nullptr, c.exists) << c.flags;
    }
    // Each kind of data keeps its fibre number in the layouts read here: 2 for normals, 3 for
    // colour, 8 for texture coordinates. Layout 4 has its colour at 3 too, but in the constant
    // format, one value for all vertices.
    const r_packet_layout_t* full = gfx_vertex_layout(9);
    EXPECT_EQ(full->fibres[2].format, &packet_float3);
    EXPECT_EQ(full->fibres[3].format, &packet_ubyte4);
    EXPECT_EQ(full->fibres[8].format, &packet_float2);
    EXPECT_EQ(gfx_vertex_layout(4)->fibres[3].format, &packet_ubyte4_const);
}

TEST_F(frontend_test_t, bitmap_gives_four_corners_and_keeps_no_reference)
{
    gfx_init_devices();
    write_file("m.mat", "material");
    c_item_t* item = _mm_obtain_resource(1, string("/m.mat"), &plain_u::unit_descriptor, 0);
    ASSERT_NE(item, nullptr);
    const rect_t rect = {10.0f, 266.0f, 20.0f, 148.0f};
    r_proto_t* proto = gfx_bitmap(item, &rect, 0x11223344);
    ASSERT_NE(proto, nullptr);
    // The test never releases item, and its count still falls to 0 with the proto. gfx_bitmap
    // therefore uses up the caller's reference, and a caller that wants to keep the material needs
    // another one.
    EXPECT_EQ(item->ref_count, 1u);  // the proto's
    EXPECT_EQ(proto->material, item);
    EXPECT_EQ(proto->primitive, uint32_t(R_PRIM_TRIANGLE_FAN));
    r_packet_t* vp = proto->vpacket[0];
    uintptr_t scratch = 0;
    const float* p = reinterpret_cast<const float*>(*vp->vertex_layout->fibres[0].accessor(&scratch, vp));
    const float* t = reinterpret_cast<const float*>(*vp->vertex_layout->fibres[8].accessor(&scratch, vp));
    const uint32_t* c = reinterpret_cast<const uint32_t*>(*vp->vertex_layout->fibres[3].accessor(&scratch, vp));
    EXPECT_EQ(vp->vertex_layout->count(vp), 4u);
    // Each row is x, y, u, v, and the rows run round the rectangle, as a triangle fan needs. The
    // rectangle reads as left 10, right 266, top 20, bottom 148, and v grows with y, so y 148 has
    // v 1.
    const float corners[4][4] = {{10, 148, 0, 1}, {10, 20, 0, 0}, {266, 20, 1, 0}, {266, 148, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[3 * i], corners[i][0]) << i;
        EXPECT_EQ(p[3 * i + 1], corners[i][1]) << i;
        EXPECT_EQ(p[3 * i + 2], 0.0f) << i;
        EXPECT_EQ(t[2 * i], corners[i][2]) << i;
        EXPECT_EQ(t[2 * i + 1], corners[i][3]) << i;
        // Four colours are read, one for each corner, so the colour is repeated per vertex here
        // and not stored once.
        EXPECT_EQ(c[i], 0x11223344u) << i;
    }
    proto->release();
    EXPECT_EQ(item->ref_count, 0u);

    // Obtaining a file that does not exist still gives an item; the failure shows only when
    // gfx_bitmap needs its material.
    c_item_t* missing = _mm_obtain_resource(1, string("/none.mat"), &plain_u::unit_descriptor, 0);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(gfx_bitmap(missing, &rect, 0), nullptr);
    // The reference is used up on failure too, so a caller must not release the item after a null
    // result.
    EXPECT_EQ(missing->ref_count, 0u);
}

TEST_F(frontend_test_t, two_d_drawing_packets_are_a_camera_with_the_viewport_projection_and_a_model)
{
    gfx_init_devices();
    viewport_t view;
    view.rect = rect_t{0.0f, 1024.0f, 0.0f, 768.0f};
    view.near_plane = -1.0f;
    view.far_plane = 1.0f;
    gfx_view_reset();
    gfx_view_push(&view);
    array_t<parameter_packet_u*>* packets = ui_get_parameter_packet_array();
    ASSERT_NE(packets, nullptr);
    ASSERT_EQ(packets->count(), 2u);
    // The order in the array is fixed, camera first and model second, and the test reads them by
    // index.
    pp_camera_u* camera = dynamic_cast<pp_camera_u*>((*packets)[0]);
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(dynamic_cast<ui_pp_model_u*>((*packets)[1]), nullptr);
    EXPECT_STREQ(ui_pp_model_u::unit_descriptor.class_name->c_str(), "ui_pp_model");
    mat4 expected;
    r_ortho_projection_matrix(&expected, view.rect, -1.0f, 1.0f);
    // Comparing the bytes is exact; it works because the expected matrix comes from the same
    // function with the same inputs.
    EXPECT_EQ(memcmp(&camera->projection, &expected, sizeof(mat4)), 0);
    const mat4 identity(1.0f);
    EXPECT_EQ(memcmp(&camera->matrix, &identity, sizeof(mat4)), 0);
    EXPECT_EQ(memcmp(&camera->matrix_inv, &identity, sizeof(mat4)), 0);

    // The same units on the next call, the projection following the viewport.
    view.rect = rect_t{0.0f, 640.0f, 0.0f, 480.0f};
    gfx_view_set(&view);
    // This call is what updates the camera. The array and its units are reused, so a pointer kept
    // from an earlier call sees the new projection.
    EXPECT_EQ(ui_get_parameter_packet_array()->count(), 2u);
    EXPECT_EQ((*packets)[0], camera);
    r_ortho_projection_matrix(&expected, view.rect, -1.0f, 1.0f);
    EXPECT_EQ(memcmp(&camera->projection, &expected, sizeof(mat4)), 0);

    // An orthographic viewport (the interface's: reference units over the pixels) projects
    // its orthographic rectangle, as the context loads it.
    view.orthographic = 1;
    // The pixel rectangle stays at 640 by 480, so using the wrong one of the two would not match.
    // The last two values are swapped against the earlier rectangles, which turns the vertical
    // axis over.
    view.ortho_rect = rect_t{0.0f, 1024.0f, 768.0f, 0.0f};
    gfx_view_set(&view);
    ui_get_parameter_packet_array();
    r_ortho_projection_matrix(&expected, view.ortho_rect, -1.0f, 1.0f);
    EXPECT_EQ(memcmp(&camera->projection, &expected, sizeof(mat4)), 0);

    gfx_view_reset();
    // The shutdown empties the array, though the pointer to it can still be read. TearDown calls
    // the same function again, so it has to stand being repeated.
    gfx_shutdown_devices();
    EXPECT_EQ(packets->count(), 0u);
}

}  // namespace
