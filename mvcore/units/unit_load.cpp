// unit loader: reads a unit text file into a unit system, all or nothing
#include "mvcore/units/unit_load.h"
#include "mvcore/units/unit_load_detail.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "mvcore/auto_ptr.h"
#include "mvcore/math/geometry_planes.h"
#include "mvcore/math/placement.h"
#include "mvcore/math/shapes.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/strings/token.h"
#include "mvcore/units/unit_proxy.h"
#include "mvcore/units/unit_resource_tie.h"
#include "mvcore/units/unit_scanner.h"

namespace morva {

using unit_load_detail::NAMELESS;
using unit_load_detail::type_of;

namespace {

// Turns a unit text into live units in two stages. While the text is scanned, read_unit() creates
// a unit and bind_name() ties its name to a placeholder proxy, which an earlier reference may
// already have made. Once the text is read, resolve() and call_post_load() finish the work, so
// pointers may name units defined further down. A placeholder's slot number indexes m_placeholders
// and the arrays that run beside it. m_created lists the units made, so a failed load can destroy
// them. The tree loaders call load(), then move one root out before reset() destroys the others.
const char MAGIC[8] = {'V', 'k', 't', 'N', 'u', 'n', 'i', 't'};

// Why a name the scanner let through is no path of tokens, as a sentence for its report:
// the first part longer than a token holds (naming the limit), or no part at all.
void describe_name_refusal(mstring_t* out, const char* text, size_t length)
{
    const char* e = text + length;
    for (const char* p = text; p < e;) {
        const char* part = p;
        while (p < e && *p != '.')
            ++p;
        const int n = int(p - part);
        // An empty part, as between the dots of "a..b", has n = 0 and is passed over; a text of
        // dots alone runs through to the last message.
        if (size_t(n) > TOKEN_LENGTH_MAX) {
            out->printf("Its part '%.*s' has %d characters; a part holds at most %u.", n, part, n, TOKEN_LENGTH_MAX);
            return;
        }
        if (p < e)
            ++p;
    }
    out->copy(string("A name needs at least one part."));
}

}  // namespace

unit_load_t::unit_load_t(file_t& file, unit_system_t& system) : m_file(file), m_system(system) {}

unit_load_t::~unit_load_t()
{
    reset();
    delete[] m_buffer;
}

// Leaves m_created alone: on failure load() calls this first and then destroy_created(), which
// still has to walk that list.
void unit_load_t::reset()
{
    delete m_scanner;
    m_scanner = nullptr;
    for (ref_ptr_t<>& placeholder : m_placeholders) {
        unit_base_t* p = placeholder.raw();
        // The counted reference can outlast its unit, so a placeholder that is already dead must
        // not be destroyed again.
        if (p && p->is_alive())
            unit_base_t::destroy_unowned(p);
    }
    m_placeholders.clear();
    m_placeholder_text.clear();
    m_placeholder_name_at.clear();
    m_owner_parent.clear();
    m_owner_size.clear();
    m_unit_placeholder = nullptr;
    m_roots.clear();
    m_unit = nullptr;
    m_attr = nullptr;
}

// After a failure: units that no placeholder or root held any more (units owning each
// other, for one) are destroyed as well, so nothing of the file survives.
void unit_load_t::destroy_created()
{
    // Destroying one unit can take along others it owns, so the alive test is made afresh at each
    // step instead of once beforehand.
    for (unsigned i = m_created.count(); i-- > 0;) {
        unit_base_t* unit = m_created[i];
        if (!unit->is_alive())
            continue;
        if (unit->is_owned())
            unit->destroy();
        else
            unit_base_t::destroy_unowned(unit);
    }
    m_created.clear();
}

// Can be called again on the same loader: roots left from an earlier load are destroyed first. The
// steps run in a fixed order and the first failure skips the rest, but the cleanup below runs
// either way.
bool unit_load_t::load()
{
    reset();
    m_created.clear();
    const char* file_name = m_file.get_path().c_str();
    uint64_t size = m_file.size();
    // Keeps n + 2 within 32 bits: the largest size let through, 0xFFFFFFFD, gives 0xFFFFFFFF for
    // the buffer.
    if (size > 0xFFFFFFFDull) {
        error("[unit] The file '%s' is larger than we can handle. (reported size %" PRIu64 ")", file_name, size);
        return false;
    }
    // With at least 8 bytes read, the comparison with MAGIC below looks at file content alone.
    if (size < 8) {
        error("[unit] The file '%s' does not contain serialised units. (reported size %zu < 8)", file_name,
              static_cast<size_t>(size));
        return false;
    }
    uint32_t n = static_cast<uint32_t>(size);
    delete[] m_buffer;
    m_buffer = new (std::nothrow) char[n + 2];
    if (!m_buffer || !m_file.seek(0, FS_SEEK_SET) || !m_file.read(m_buffer, n)) {
        error("[unit] Error while reading units from file '%s'", file_name);
        delete[] m_buffer;
        m_buffer = nullptr;
        return false;
    }
    // Two zero bytes close the text, in the room that n + 2 made for them.
    m_buffer[n] = m_buffer[n + 1] = 0;
    if (memcmp(m_buffer, MAGIC, sizeof(MAGIC)) != 0) {
        error("[unit] The file '%s' does not contain serialised units - missing magic mark.", file_name);
        delete[] m_buffer;
        m_buffer = nullptr;
        return false;
    }
    m_scanner = new unit_scanner_t(m_file.get_path(), m_file.get_fs_realm(), m_buffer, n);
    m_reserved = 0;
    bool ok = true;
    if (!m_scanner->scan_file_magic()) {
        error("[unit] The file '%s' does not contain serialised units. (scan_file_magic)", file_name);
        ok = false;
    } else if (!m_scanner->scan_open()) {
        error("[unit] The file '%s' does not contain serialised units. (scan_open)", file_name);
        ok = false;
    }
    // resolve() must wait for scan_eof(), since a name used early in the file may be defined in
    // its last unit. Both late steps still run with the scanner and the buffer in place.
    ok = ok && read_units() && m_scanner->scan_eof() && resolve() && call_post_load();
    // The scanner works on m_buffer, so it goes first.
    delete m_scanner;
    m_scanner = nullptr;
    delete[] m_buffer;
    m_buffer = nullptr;
    m_unit = nullptr;
    m_attr = nullptr;
    if (!ok) {
        // Order matters: reset() destroys what the roots and placeholders hold, then
        // destroy_created() picks up the units that are still alive.
        reset();
        destroy_created();
        return false;
    }
    // On success the list is just forgotten. What follows does the placeholder part of reset() but
    // keeps m_roots for the caller.
    m_created.clear();
    for (ref_ptr_t<>& placeholder : m_placeholders) {
        unit_base_t* p = placeholder.raw();
        if (p && p->is_alive())
            unit_base_t::destroy_unowned(p);
    }
    m_placeholders.clear();
    m_placeholder_text.clear();
    m_placeholder_name_at.clear();
    m_owner_parent.clear();
    m_owner_size.clear();
    return true;
}

bool unit_load_t::read_units()
{
    text_view_t type_name;
    for (;;) {
        if (!m_scanner->scan_type_name(&type_name))
            return false;
        // An empty type name means there are no more units; a scan error is the false above.
        if (type_name.empty())
            return true;
        if (!read_unit(type_name))
            return false;
    }
}

// The unit exists, and its pre-load hook has run, before its name is known. A failure up to the
// binding of the name destroys the unit here; a later one leaves that to load(), which finds it in
// m_created.
bool unit_load_t::read_unit(const text_view_t& type_view)
{
    // The view is a stretch of the scanner's text, so its length cuts out the name and the copy
    // can be used as an ordinary string.
    m_type_name.copy(string(type_view.data), 0, 0, static_cast<unsigned>(type_view.length));
    const string& type_name = m_type_name;
    const unit_descriptor_t* descriptor = m_system.find_unit_type(type_name);
    if (!descriptor) {
        m_scanner->report_location();
        error("[unit] The '%s' is not a unit type name.", type_name.c_str());
        return false;
    }
    if (!descriptor->create) {
        m_scanner->report_location();
        error("[unit] The unit type '%s' is abstract and can not be instantiated.", type_name.c_str());
        return false;
    }
    unit_base_t* unit = m_system.create_unit(*descriptor);
    if (!unit) {
        m_scanner->report_location();
        error("[unit] Creation of unit instance of type '%s' failed.", type_name.c_str());
        return false;
    }
    m_created.append(unit);
    unit->_call_pre_load();
    text_view_t name;
    if (!m_scanner->scan_colon() || !m_scanner->scan_unit_name(&name)) {
        // The unit is the last entry. It must leave the list before it is destroyed here, or
        // destroy_created() would meet it a second time.
        m_created.remove(m_created.count() - 1);
        unit_base_t::destroy_unowned(unit);
        return false;
    }
    m_unit_name.copy(string(name.data), 0, 0, static_cast<unsigned>(name.length));
    unit_base_t* placeholder = bind_name(name, unit);
    if (!placeholder) {
        m_created.remove(m_created.count() - 1);
        // After a failed binding the unit is destroyed only if it is still alive.
        if (unit->is_alive())
            unit_base_t::destroy_unowned(unit);
        return false;
    }
    m_unit = unit;
    // The cast holds because bind_name(), given a unit to define, returns nothing but a
    // placeholder of this load or null.
    m_unit_placeholder = static_cast<unit_proxy_u*>(placeholder);
    if (!m_scanner->scan_open())
        return false;
    text_view_t attribute_name;
    for (;;) {
        if (!m_scanner->scan_attribute_name(&attribute_name))
            return false;
        // An empty attribute name ends the unit's block.
        if (attribute_name.empty())
            break;
        if (!read_attribute(attribute_name))
            return false;
    }
    m_unit = nullptr;
    m_unit_placeholder = nullptr;
    return true;
}

const char* unit_load_t::name_text(const text_view_t& name)
{
    m_name.copy(string::EMPTY);
    if (name.length && name.data[0] == '.')
        m_name.copy(string(NAMELESS));
    // Appends at the current length, which is 0 for an ordinary name and the length of NAMELESS
    // for one with a leading ".".
    m_name.copy(string(name.data), m_name.length(), 0, static_cast<unsigned>(name.length));
    return m_name.c_str();
}

// Names lie end to end, each with a closing zero: "ab" then "c" start at 0 and 3 and fill 5
// characters. The start is appended at the index the new placeholder will have. On failure both
// arrays shrink back to their earlier counts.
bool unit_load_t::keep_placeholder_name(const text_view_t& name)
{
    const size_t prefix = name.length && name.data[0] == '.' ? sizeof(NAMELESS) - 1 : 0;
    const unsigned at = m_placeholder_text.count();
    const unsigned slots = m_placeholder_name_at.count();
    // The comparison is arranged so that at + prefix + length + 1 cannot wrap past 32 bits.
    if (name.length >= 0xFFFFFFFFu - prefix - at ||
        !m_placeholder_text.resize(at + static_cast<unsigned>(prefix + name.length) + 1) ||
        !m_placeholder_name_at.append(at)) {
        m_placeholder_text.resize(at);
        m_placeholder_name_at.resize(slots);
        return false;
    }
    char* text = &m_placeholder_text[at];
    memcpy(text, NAMELESS, prefix);
    memcpy(text + prefix, name.data, name.length);
    text[prefix + name.length] = 0;
    return true;
}

// A proxy's load_slot alone proves nothing, as the proxy may not come from this load. The slot
// must be in range and hold this very unit.
unit_proxy_u* unit_load_t::own_placeholder(unit_base_t* unit) const
{
    if (!unit || !unit->is_proxy())
        return nullptr;
    unit_proxy_u* proxy = static_cast<unit_proxy_u*>(unit);
    uint32_t slot = proxy->load_slot;
    return slot < m_placeholders.count() && m_placeholders[slot].raw() == unit ? proxy : nullptr;
}

uint32_t unit_load_t::owner_set(uint32_t slot)
{
    // Path halving: every step points a member at its grandparent.
    while (m_owner_parent[slot] != slot) {
        // With parents 0, 0, 1, 2 for slots 0 to 3, a search from 3 sets the parent of 3 to 1,
        // moves to 1, then reaches the top 0. A later search from 3 has a shorter way.
        m_owner_parent[slot] = m_owner_parent[m_owner_parent[slot]];
        slot = m_owner_parent[slot];
    }
    return slot;
}

// The placeholder of a name: for a definition (defined not null) a new or waiting
// placeholder that takes the unit; for a reference the unit or placeholder the name
// already has, or a new empty placeholder. Null after a report.
unit_base_t* unit_load_t::bind_name(const text_view_t& name, unit_base_t* defined)
{
    // The name is split into its tokens once, for the look-up and for naming a new
    // placeholder; a name with a leading "." is split as the nameless name it stands for.
    unit_name_path_t path;
    bool valid;
    if (name.length && name.data[0] == '.') {
        const char* text = name_text(name);
        valid = path.split(text, m_name.length());
    } else {
        valid = path.split(name.data, name.length);
    }
    // A split that succeeds but yields no token is refused as well.
    if (!valid || path.count == 0) {
        // One line that says what is wrong and where, after the usual location lines.
        m_scanner->report_location();
        string_dyn_t<> why, where;
        const char* text = name_text(name);
        describe_name_refusal(&why, text, m_name.length());
        m_scanner->location_text(&where);
        error("[unit] The unit name '%s' is in wrong format. %s (%s)", text, why.c_str(), where.c_str());
        return nullptr;
    }
    unit_t* found = unit_name_t::find_unit(path);
    if (found) {
        // A reference takes whatever holds the name, be it a placeholder of this load or a unit
        // that was in the system before.
        if (!defined)
            return found;
        if (unit_proxy_u* proxy = own_placeholder(found)) {
            // An unbound placeholder was made by an earlier reference. If "b" is referred to first
            // and defined later, the definition fills the waiting proxy here, and earlier users of
            // that proxy need no change.
            if (!proxy->bound.raw()) {
                if (!proxy->bound.set(defined) || !proxy->owned.set(defined)) {
                    // Unbinding puts the placeholder back to waiting, so the name does not look
                    // defined.
                    proxy->bound.clear();
                    m_scanner->report_location();
                    error("[unit] Failed to set the name '%s' to proxy.", name_text(name));
                    return nullptr;
                }
                return proxy;
            }
            // The name was defined before in this load. The message gives the type of the bound
            // unit, since the proxy's own type would tell the reader nothing.
            unit_base_t* holder = proxy->bound.raw();
            m_scanner->report_location();
            error("[unit] The unit name '%s' is already taken by an existing unit (of type '%s').", name_text(name),
                  type_of(holder));
            return nullptr;
        }
        m_scanner->report_location();
        error("[unit] The unit name '%s' is already taken by an existing unit (of type '%s').", name_text(name),
              type_of(found));
        return nullptr;
    }
    unsigned n = m_placeholders.count();
    // Slot n is opened in all the parallel arrays before the proxy is made. The new slot starts as
    // its own top in a set of size 1. The chain may stop halfway, and resizing each array to n
    // undoes whichever steps were done.
    if (!m_placeholders.resize(n + 1) || !keep_placeholder_name(name) || !m_owner_parent.append(n) ||
        !m_owner_size.append(1)) {
        m_placeholders.resize(n);
        m_placeholder_name_at.resize(n);
        m_owner_parent.resize(n);
        m_owner_size.resize(n);
        m_scanner->report_location();
        error("[unit] Failed to set the name '%s' to proxy.", name_text(name));
        return nullptr;
    }
    unit_proxy_u* proxy = static_cast<unit_proxy_u*>(m_system.create_unit(unit_proxy_u::unit_descriptor));
    if (!proxy) {
        m_placeholders.resize(n);
        m_placeholder_name_at.resize(n);
        m_owner_parent.resize(n);
        m_owner_size.resize(n);
        m_scanner->report_location();
        error("[unit] Creation of unit instance of type '%s' failed.", unit_proxy_u::class_name.c_str());
        return nullptr;
    }
    // The proxy, not the defined unit, takes the name in the system here, which is how later
    // look-ups of the name reach it. For a plain reference, bound and owned stay empty.
    if (!m_placeholders[n].set(proxy) || !proxy->unit_name_t::set_name(path, false) ||
        (defined && (!proxy->bound.set(defined) || !proxy->owned.set(defined)))) {
        proxy->bound.clear();
        unit_base_t::destroy_unowned(proxy);
        m_placeholders.resize(n);
        m_placeholder_name_at.resize(n);
        m_owner_parent.resize(n);
        m_owner_size.resize(n);
        m_scanner->report_location();
        error("[unit] Failed to set the name '%s' to proxy.", name_text(name));
        return nullptr;
    }
    // Set last, once the slot holds the proxy; own_placeholder() depends on the two agreeing.
    proxy->load_slot = n;
    return proxy;
}

owner_ptr_ret_t<unit_base_t> unit_load_t::load_tree_generic()
{
    if (!load())
        return owner_ptr_ret_t<unit_base_t>();
    // No root and several roots are both failures, and reset() then destroys whatever was loaded.
    if (m_roots.count() != 1) {
        if (m_roots.count() == 0)
            error("[unit] There were no units in the file '%s'.", m_file.get_path().c_str());
        else
            error("[unit] There are multiple unit trees in the file '%s'.", m_file.get_path().c_str());
        reset();
        return owner_ptr_ret_t<unit_base_t>();
    }
    // The root must be moved out before reset(), which would destroy it with the rest.
    owner_ptr_ret_t<unit_base_t> root = m_roots[0].release();
    reset();
    return root;
}

owner_ptr_ret_t<unit_base_t> unit_load_t::load_named_tree_generic(const string& name)
{
    // Checked before loading, so a hopeless request costs no file read. The 10 characters include
    // the dot: "_nameless.x" is refused, while "_nameless2" is an ordinary name.
    if ((name.length() && name[0] == '.') || strncmp(name.c_str(), "_nameless.", 10) == 0) {
        error("[unit] Can not filter nameless units based on name.");
        return owner_ptr_ret_t<unit_base_t>();
    }
    if (!load())
        return owner_ptr_ret_t<unit_base_t>();
    if (m_roots.count() == 0) {
        error("[unit] There were no units in the file '%s'.", m_file.get_path().c_str());
        reset();
        return owner_ptr_ret_t<unit_base_t>();
    }
    int match = -1;
    string_dyn_t<> root_name;
    for (unsigned i = 0; i < m_roots.count(); i++) {
        unit_base_t* root = m_roots[i].get();
        // There is no break, so a later match overwrites an earlier one; -1 is left when none
        // matches.
        if (root && root->get_name(&root_name) && strcasecmp(root_name.c_str(), name.c_str()) == 0)
            match = static_cast<int>(i);
    }
    if (match < 0) {
        error("[unit] There was not a root unit '%s' in the file '%s'.", name.c_str(), m_file.get_path().c_str());
        reset();
        return owner_ptr_ret_t<unit_base_t>();
    }
    owner_ptr_ret_t<unit_base_t> root = m_roots[static_cast<unsigned>(match)].release();
    // Destroys the roots that were not asked for.
    reset();
    return root;
}

owner_ptr_ret_t<unit_base_t> unit_load_t::load_tree_as(const unit_descriptor_t& expected)
{
    owner_ptr_ret_t<unit_base_t> root = load_tree_generic();
    if (root && !unit_system_t::inherits_from(root.get()->get_descriptor(), &expected)) {
        // The report needs the unit's name and type, so it comes while root still owns the unit;
        // returning the empty pointer then lets the unit go.
        report_bad_type(root.get(), &expected);
        return owner_ptr_ret_t<unit_base_t>();
    }
    return root;
}

// Either pointer may be null; its part of the message is then left empty.
void unit_load_t::report_bad_type(const unit_base_t* unit, const unit_descriptor_t* expected)
{
    string_dyn_t<> name;
    if (unit)
        unit->get_name(&name);
    error("[unit] The unit '%s' in file '%s' has type '%s', but the code expected '%s' type.", name.c_str(),
          m_file.get_path().c_str(), unit ? type_of(unit) : "", expected ? expected->class_name->c_str() : "");
}

owner_ptr_ret_t<unit_base_t> load_unit_tree(const string& path, const unit_descriptor_t* expected)
{
    auto_ptr_t<file_t> file(fs_open(path, FS_REALM_UFS));
    if (!file) {
        error("load_unit_tree() - Failed to open file (%s)", path.c_str());
        return owner_ptr_ret_t<unit_base_t>();
    }
    unit_system_t* system = unit_system_t::get_default();
    // Declared outside the block so that it outlives the loader, whose destructor destroys the
    // roots still in its hands. Without a default system it stays null and falls to the message
    // below.
    owner_ptr_ret_t<unit_base_t> root;
    if (system) {
        unit_load_t loader(*file, *system);
        root = expected ? loader.load_tree_as(*expected) : loader.load_tree_generic();
    }
    if (!root)
        error("load_unit_tree() - Failed to load unit tree from file (%s)", path.c_str());
    return root;
}

}  // namespace morva
