// test support: vehicle definitions on model files written by the model writer, the sample archive and the host's sound front end
#pragma once
#include <string>
#include <vector>

#include "game/vehicle/vehicle_storage.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "tests/game/models/model_test_fixture.h"

// The model fixture with the game's copy of the host interface, the host's sound front end
// without a device, the vehicle definition classes registered, and the run folder's
// base.qvz mounted below the scratch folder.
class vehicle_fixture_t : public model_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // A body model of one part whose locators are the named ones, each at its own place
    // (locator n of the list at (n, 0.5, n + 1)), with a collision box.
    static morva::modelc::model_t body_model(const std::vector<std::string>& locators);
    // The place body_model gives the locator at index n of its list.
    static morva::vec3 locator_place(unsigned n) { return morva::vec3(float(n), 0.5f, float(n + 1)); }
    // A wheel model; with "bb" its locator stands at (0, 0, 0.45).
    static morva::modelc::model_t wheel_model(bool bb);
    // Writes the unit file "<name>.vkt" holding the text between the file's braces.
    void write_units(const std::string& name, const std::string& text);
    // A storage made in the default unit system, owned by the test.
    morva::vehicle_storage_u* make_storage();

    morva::owner_ptr_t<morva::vehicle_storage_u> m_storage;
    morva::fs_device_t* m_archive = nullptr;
};
