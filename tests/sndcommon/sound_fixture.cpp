// sound test fixture: a real host with the sound front end set up and a recording device inserted
#include "tests/sndcommon/sound_fixture.h"

#include "drivers/sndcommon/snd_common.h"
#include "host_api/host_api_exports.h"

using namespace morva;

void sound_test_t::SetUp()
{
    host_test_t::SetUp();
    snd_common_init(dll_handle(nullptr));
    m_device = new rec_device_t("rec");
    hw_device_insert(m_device);
}

void sound_test_t::TearDown()
{
    hw_device_remove(m_device);
    delete m_device;
    m_device = nullptr;
    host_test_t::TearDown();
}

void sound_test_t::write_bytes(const std::string& name, const std::vector<uint8_t>& bytes)
{
    write_file(name, std::string(bytes.begin(), bytes.end()));
}
