// sound test fixture: a real host with the sound front end set up and a recording device inserted
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/morvane/host_test_support.h"
#include "tests/sndcommon/ogg_encode.h"
#include "tests/sndcommon/recording_device.h"

class sound_test_t : public host_test_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes bytes as a file of the union's root folder; the union path is "/" + name.
    void write_bytes(const std::string& name, const std::vector<uint8_t>& bytes);
    rec_device_t* m_device = nullptr;
};
