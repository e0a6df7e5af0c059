// test support: vehicle definitions on model files written by the model writer, the sample archive and the host's sound front end
#include "tests/game/vehicle/vehicle_fixture.h"

#include "drivers/sndcommon/snd_common.h"
#include "morvane/snd_host.h"
#include "mvshared/bindery/bindery.h"
#include "platform/dl/dl.h"
#include "tests/game/module/game_host_binding.h"
#include "tests/test_paths.h"

using namespace morva;
using namespace morva::modelc;

// Prepares what vehicle definitions need to load (host binding, sound front end, data classes,
// sample archive) and gives tests helpers that build models in memory and write unit files.
// TearDown drops the storage and collects the garbage before it unregisters the classes, and
// leaves the model fixture for last.
void vehicle_fixture_t::SetUp()
{
    model_fixture_t::SetUp();
    game_bind_host(plat::dl_program());
    snd_common_init(plat::dl_program());
    snd_setup();
    bindery_t bindery(BINDERY_REGISTER);
    register_vehicle_data_units(bindery);
    m_archive = ufs_mount(FS_DEVICE_ZIP, string(test_path("MORVA_BASE_ARCHIVE")), string::EMPTY, true, 50);
    ASSERT_NE(m_archive, nullptr);
}

void vehicle_fixture_t::TearDown()
{
    m_storage.clear();
    unit_system_t::clean_garbage();
    bindery_t bindery(BINDERY_UNREGISTER);
    register_vehicle_data_units(bindery);
    snd_teardown();
    // googletest runs TearDown even after a fatal failure in SetUp, so the archive may be null
    // here.
    if (m_archive)
        ufs_unmount(m_archive);
    model_fixture_t::TearDown();
}

model_t vehicle_fixture_t::body_model(const std::vector<std::string>& locators)
{
    model_t model = simple_model();
    for (size_t n = 0; n < locators.size(); ++n) {
        // The third locator, n = 2, stands at (2, 0.5, 3).
        const vec3 at = locator_place(unsigned(n));
        model.parts[0].locators.push_back({locators[n], {at.x, at.y, at.z, 1}, {1, 0, 0, 0}, ""});
    }
    shape_t box;
    box.kind = SHAPE_BOX;
    box.position = {0, 1.5f, 0};
    box.size = {2, 1, 4};
    model.shapes.push_back(box);
    return model;
}

model_t vehicle_fixture_t::wheel_model(bool bb)
{
    model_t model = simple_model();
    if (bb)
        model.parts[0].locators.push_back({"bb", {0, 0, 0.45f, 1}, {1, 0, 0, 0}, ""});
    return model;
}

void vehicle_fixture_t::write_units(const std::string& name, const std::string& text)
{
    // The closing brace follows the text directly, so the text brings its own last newline.
    write_file(name + ".vkt", "VktNunit\n{\n" + text + "}\n");
}

vehicle_storage_u* vehicle_fixture_t::make_storage()
{
    // m_storage holds one storage at a time; a second call replaces the first.
    m_storage.set(usystem->create_unit(vehicle_storage_u::unit_descriptor));
    return m_storage.get();
}
