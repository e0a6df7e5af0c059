// unit banks: the registry of unit classes by type name
#include "mvcore/units/unit_system.h"

namespace morva {

unit_bank_t::unit_bank_t()
{
    // A new bank already knows both root classes, so units of those types can be looked up before
    // any other registration.
    register_root_classes();
}

unit_bank_t::~unit_bank_t() {}

void unit_bank_t::register_root_classes()
{
    unit_base_t::register_class(*this);
    unit_t::register_class(*this);
}

// Returns the bank to its state after construction. All other classes are forgotten and have to be
// registered again.
void unit_bank_t::reset()
{
    m_classes.clear();
    register_root_classes();
}

bool unit_bank_t::register_class(const unit_descriptor_t& descriptor)
{
    const string& name = *descriptor.class_name;
    const void* found = m_classes.find(name.c_str(), name.length());
    // Identity is the descriptor's address, not its content. Repeating the same descriptor
    // succeeds, while a second descriptor with a taken name is refused and the first stays.
    if (found == &descriptor) {
        verbose("[unit] Unit type '%s' registered twice.", name.c_str());
        return true;
    }
    if (found) {
        error("[unit] Attempt to register unit type '%s', but the type name is already taken.", name.c_str());
        return false;
    }
    // The bank keeps only the address, so the descriptor must outlive its registration. The
    // const_cast just suits the container; get_descriptor gives the pointer back as const.
    return m_classes.put(name.c_str(), name.length(), const_cast<unit_descriptor_t*>(&descriptor));
}

bool unit_bank_t::unregister_class(const unit_descriptor_t& descriptor)
{
    const string& name = *descriptor.class_name;
    const void* removed = m_classes.remove_key(name.c_str(), name.length());
    if (!removed) {
        verbose("[unit] Attempt to unregister unit type '%s' - but it was not registered at all.", name.c_str());
        return false;
    }
    if (removed != &descriptor) {
        error("[unit] Unregister unit type '%s', but there was some other class registered under this name.",
              name.c_str());
        return false;
    }
    return true;
}

const unit_descriptor_t* unit_bank_t::get_descriptor(const string& name) const
{
    return static_cast<const unit_descriptor_t*>(m_classes.find(name.c_str(), name.length()));
}

unsigned unit_bank_t::get_class_count() const
{
    return m_classes.get_count();
}

// Walks i links from the first node, so i must be below get_class_count(), and each call costs
// time in proportion to i.
const string& unit_bank_t::get_class_name(unsigned i) const
{
    const vptrlist_node_t* node = m_classes.values().get_first();
    for (; node && i > 0; --i)
        node = node->next;
    V_ASSERT(node != nullptr);
    return *static_cast<const unit_descriptor_t*>(node->ptr)->class_name;
}

}  // namespace morva
