// window files: reading a window tree from a unit text file
#include "mvshared/ui/window_file.h"

#include "mvcore/units/unit_load.h"

namespace morva {
namespace ui {

owner_ptr_ret_t<window_u> load_window_file(const string& path)
{
    owner_ptr_ret_t<unit_base_t> root = load_unit_tree(path, &window_u::unit_descriptor);
    return owner_ptr_ret_t<window_u>(static_cast<window_u*>(root.take()));
}

owner_ptr_ret_t<window_u> load_window_file(file_t& file)
{
    unit_system_t* system = unit_system_t::get_default();
    if (!system)
        return nullptr;
    unit_load_t loader(file, *system);
    owner_ptr_ret_t<unit_base_t> root = loader.load_tree_as(window_u::unit_descriptor);
    return owner_ptr_ret_t<window_u>(static_cast<window_u*>(root.take()));
}

}  // namespace ui
}  // namespace morva
