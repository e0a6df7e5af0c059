// test support: a resource server in the real host's memory manager, over definition files written by the tests
#pragma once
#include <string>

#include "game/management/resource_server.h"
#include "mvshared/resource/resource_loader.h"
#include "tests/game/management/item/map_item_fixture.h"

// The map item fixture (models, materials, the map item classes and a world) with the
// definition and texture object loaders, a not-found material and a fresh server.
class resource_server_fixture_t : public map_item_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes "/def/world/<name>" holding the block with the given body.
    void put_def(const std::string& name, const std::string& block, const std::string& body);
    // The path of the item behind a tie, or "(none)".
    template <class T>
    static std::string name_of(const morva::resource_tie_t<T>& tie)
    {
        return tie.get_item() ? tie.get_item()->get_name() : "(none)";
    }
    // References on the shared item of that path; 0 when there is none.
    unsigned refs(const char* path) const;

    morva::owner_ptr_t<morva::resource_server_u> server;

private:
    morva::resource_loader_t m_def_loader;
    morva::resource_loader_t m_tobj_loader;

public:
    resource_server_fixture_t();
};

// The path of the not-found material.
constexpr const char* NOT_FOUND_MAT = "/system/notfound/notfound.mat";
