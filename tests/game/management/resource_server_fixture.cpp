// test support: a resource server in the real host's memory manager, over definition files written by the tests
#include "tests/game/management/resource_server_fixture.h"

#include "mvshared/def/def_unit.h"
#include "mvshared/render/r_texobj.h"

using namespace morva;

resource_server_fixture_t::resource_server_fixture_t()
    : m_def_loader(".def", &def_u::unit_descriptor), m_tobj_loader(".tobj", &r_texobj_u::unit_descriptor)
{
}

void resource_server_fixture_t::SetUp()
{
    map_item_fixture_t::SetUp();
    bank->register_class(def_u::unit_descriptor);
    add_loader(&m_def_loader);
    add_loader(&m_tobj_loader);
    // The material is written before any load, so the server can tie its fallback for indices
    // outside the material lists to it.
    write_file("system/notfound/notfound.mat", "material : \"ui\" {\n}\n");
    server.set(make<resource_server_u>());
    ASSERT_TRUE(server);
}

void resource_server_fixture_t::TearDown()
{
    // The server goes first, and the garbage pass then destroys it together with the units and
    // material references it holds, while the memory manager and class bank of the base fixture
    // are still there to take them back.
    server.clear();
    unit_system_t::clean_garbage();
    map_item_fixture_t::TearDown();
}

void resource_server_fixture_t::put_def(const std::string& name, const std::string& block, const std::string& body)
{
    write_file("def/world/" + name, "def " + block + " {\n" + body + "}\n");
}

unsigned resource_server_fixture_t::refs(const char* path) const
{
    c_item_t* item = manager->find(string(path));
    return item ? item->ref_count : 0;
}
