// unit names: the process-wide tree of dotted names, lookups and printable names
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "mvcore/collections/block_pool.h"
#include "mvcore/units/unit_base.h"
#include "mvcore/units/unit_name_index.h"

namespace morva {

// A node of the tree: one component of the names below it.
struct unit_name_node_t {
    unit_name_node_t* parent;  // null at the top level
    unit_name_node_t* next;    // circular list of siblings
    unit_name_node_t* prev;
    token_t token;
    unit_name_node_t* children;  // head of the child nodes
    unit_name_t* units;          // head of the units named one level below
};

namespace {

constexpr unsigned NODES_PER_BLOCK = 256;

bmem_manager_t* g_nodes = nullptr;
unit_name_node_t* g_root_children = nullptr;
unit_name_t* g_root_units = nullptr;
// Finds a node or unit of a list by token without walking the list.
unit_name_index_t* g_index = nullptr;

unit_name_node_t*& child_head(unit_name_node_t* node)
{
    return node ? node->children : g_root_children;
}

unit_name_t*& unit_head(unit_name_node_t* node)
{
    return node ? node->units : g_root_units;
}

// The child node of parent (null: the root) with the token.
unit_name_node_t* find_node(unit_name_node_t* parent, token_t token)
{
    bool walk = true;
    if (g_index) {
        if (void* found = g_index->find(parent, UNL_NODES, token, &walk))
            return static_cast<unit_name_node_t*>(found);
    }
    if (!walk)
        return nullptr;
    unit_name_node_t* head = child_head(parent);
    if (unit_name_node_t* n = head) {
        do {
            if (n->token == token)
                return n;
            n = n->next;
        } while (n != head);
    }
    return nullptr;
}

template <class T>
void list_insert_head(T*& head, T* item)
{
    if (!head) {
        item->next = item->prev = item;
    } else {
        item->next = head;
        item->prev = head->prev;
        head->prev->next = item;
        head->prev = item;
    }
    head = item;
}

template <class T>
void list_remove(T*& head, T* item)
{
    if (item->next == item) {
        head = nullptr;
    } else {
        item->prev->next = item->next;
        item->next->prev = item->prev;
        if (head == item)
            head = item->next;
    }
    item->next = item->prev = nullptr;
}

// Gives back the nodes from node upwards that hold neither child nodes nor units.
void prune(unit_name_node_t* node)
{
    while (node && !node->children && !node->units) {
        unit_name_node_t* parent = node->parent;
        if (g_index)
            g_index->remove(parent, UNL_NODES, node->token, node);
        list_remove(child_head(parent), node);
        g_nodes->free(node);
        node = parent;
    }
}

bool compose_path(mstring_t* out, const unit_name_node_t* node)
{
    if (!node)
        return true;
    string_fixed_t<TOKEN_LENGTH_MAX + 2> text;
    return compose_path(out, node->parent) && token_to_string(&text, node->token) && out->append(text) &&
           out->append('.');
}

}  // namespace

// The lists of units use the name part's own links under the names the helpers expect.
struct unit_name_tree_t {
    // The unit of node's (null: the root's) unit list with the token; dying units are
    // never found, since no valid token carries the dying mark.
    static unit_name_t* find(unit_name_node_t* node, token_t token)
    {
        bool walk = true;
        if (g_index) {
            if (void* found = g_index->find(node, UNL_UNITS, token, &walk))
                return static_cast<unit_name_t*>(found);
        }
        if (!walk)
            return nullptr;
        unit_name_t* head = unit_head(node);
        if (unit_name_t* n = head) {
            do {
                if (n->m_token == token)
                    return n;
                n = n->m_next;
            } while (n != head);
        }
        return nullptr;
    }
    static void insert_head(unit_name_t*& head, unit_name_t* item)
    {
        if (!head) {
            item->m_next = item->m_prev = item;
        } else {
            item->m_next = head;
            item->m_prev = head->m_prev;
            head->m_prev->m_next = item;
            head->m_prev = item;
        }
        head = item;
    }
    // Puts every node and every unit that is not dying below node into the index.
    static void index_all(unit_name_node_t* node)
    {
        if (unit_name_t* head = unit_head(node)) {
            unit_name_t* n = head;
            do {
                if (!(n->m_token & unit_name_t::DYING_MARK))
                    g_index->insert(node, UNL_UNITS, n->m_token, n);
                n = n->m_next;
            } while (n != head);
        }
        if (unit_name_node_t* head = child_head(node)) {
            unit_name_node_t* c = head;
            do {
                g_index->insert(node, UNL_NODES, c->token, c);
                index_all(c);
                c = c->next;
            } while (c != head);
        }
    }
    static unsigned count_all(unit_name_node_t* node)
    {
        unsigned n = 0;
        if (unit_name_t* head = unit_head(node)) {
            unit_name_t* u = head;
            do {
                n += !(u->m_token & unit_name_t::DYING_MARK);
                u = u->m_next;
            } while (u != head);
        }
        if (unit_name_node_t* head = child_head(node)) {
            unit_name_node_t* c = head;
            do {
                n += 1 + count_all(c);
                c = c->next;
            } while (c != head);
        }
        return n;
    }
    static void remove(unit_name_t*& head, unit_name_t* item)
    {
        if (item->m_next == item) {
            head = nullptr;
        } else {
            item->m_prev->m_next = item->m_next;
            item->m_next->m_prev = item->m_prev;
            if (head == item)
                head = item->m_next;
        }
        item->m_next = item->m_prev = nullptr;
    }
};

namespace {

// Adds an entry; after the index could grow again following a failure, every name is
// put back in so that it answers alone once more.
void index_insert(const unit_name_node_t* parent, unit_name_list_t list, token_t token, void* item)
{
    if (!g_index)
        return;
    g_index->insert(parent, list, token, item);
    if (g_index->wants_refill() && g_index->restart(unit_name_tree_t::count_all(nullptr))) {
        unit_name_tree_t::index_all(nullptr);
        g_index->set_complete();
    }
}

}  // namespace

void unit_name_t::tree_setup()
{
    g_index = new (std::nothrow) unit_name_index_t;
    g_nodes = new bmem_manager_t;
    g_nodes->set_pars(sizeof(unit_name_node_t), NODES_PER_BLOCK);
    g_root_children = nullptr;
    g_root_units = nullptr;
}

void unit_name_t::tree_teardown()
{
    delete g_nodes;
    g_nodes = nullptr;
    delete g_index;
    g_index = nullptr;
    g_root_children = nullptr;
    g_root_units = nullptr;
}

bool unit_name_path_t::split(const char* text, size_t length)
{
    const char* p = text;
    const char* e = text + length;
    count = 0;
    while (p < e) {
        if (*p == '.') {
            ++p;
            continue;
        }
        // One component, converted as string_to_token does.
        token_t value = 0;
        token_t weight = 1;
        unsigned n = 0;
        for (; p < e && *p != '.'; ++p, ++n) {
            unsigned digit = token_digit(*p);
            if (digit == 0 || n == TOKEN_LENGTH_MAX)
                return false;
            value += digit * weight;
            weight *= 38;
        }
        if (count < COMPONENTS_MAX)
            tokens[count] = value;
        ++count;
    }
    return true;
}

unit_t* unit_name_t::find_unit(const string& name)
{
    // The text ends at its terminator.
    unit_name_path_t path;
    if (!path.split(name.c_str(), strlen(name.c_str())))
        return nullptr;
    return find_unit(path);
}

unit_t* unit_name_t::find_unit(const unit_name_path_t& path)
{
    // No name holds more components than a path keeps.
    if (!path.fits())
        return nullptr;
    unit_name_node_t* node = nullptr;
    for (unsigned i = 0; i + 1 < path.count; ++i) {
        node = find_node(node, path.tokens[i]);
        if (!node)
            return nullptr;
    }
    unit_name_t* found = unit_name_tree_t::find(node, path.tokens[path.count - 1]);
    return found ? unit_t::from_name(found) : nullptr;
}

bool unit_name_t::set_name(const string& name, bool ban_nameless)
{
    unit_name_path_t path;
    if (!path.split(name.c_str(), strlen(name.c_str())))
        return false;
    return set_name(path, ban_nameless);
}

bool unit_name_t::set_name(const unit_name_path_t& path, bool ban_nameless)
{
    if (!path.fits() || !g_nodes)
        return false;
    const token_t* tokens = path.tokens;
    const unsigned count = path.count;
    if (ban_nameless) {
        token_t nameless = 0;
        string_to_token(&nameless, string("_nameless"));
        if (tokens[0] == nameless)
            return false;
    }
    if (unit_t* found = find_unit(path))
        return static_cast<unit_name_t*>(found) == this;

    unlink();
    unit_name_node_t* node = nullptr;
    for (unsigned i = 0; i + 1 < count; ++i) {
        unit_name_node_t* child = find_node(node, tokens[i]);
        if (!child) {
            child = static_cast<unit_name_node_t*>(g_nodes->alloc());
            if (!child) {
                prune(node);
                return false;
            }
            *child = unit_name_node_t{node, nullptr, nullptr, tokens[i], nullptr, nullptr};
            list_insert_head(child_head(node), child);
            index_insert(node, UNL_NODES, tokens[i], child);
        }
        node = child;
    }
    m_token = tokens[count - 1];
    m_parent = node;
    unit_name_tree_t::insert_head(unit_head(node), this);
    index_insert(node, UNL_UNITS, m_token, this);
    return true;
}

void unit_name_t::unlink()
{
    if (!m_next)
        return;
    unit_name_node_t* parent = m_parent;
    if (g_index && !(m_token & DYING_MARK))
        g_index->remove(parent, UNL_UNITS, m_token, this);
    m_token = 0;
    unit_name_tree_t::remove(unit_head(parent), this);
    m_parent = nullptr;
    if (!unit_head(parent))
        prune(parent);
}

void unit_name_t::take_name_from(unit_name_t* source)
{
    if (source == this)
        return;
    V_ASSERT(source->m_next != nullptr);
    unlink();
    if (g_index && !(source->m_token & DYING_MARK))
        g_index->replace(source->m_parent, UNL_UNITS, source->m_token, source, this);
    m_token = source->m_token;
    m_parent = source->m_parent;
    if (source->m_next == source) {
        m_next = m_prev = this;
    } else {
        m_next = source->m_next;
        m_prev = source->m_prev;
        m_prev->m_next = this;
        m_next->m_prev = this;
    }
    unit_head(m_parent) = this;
    source->m_next = source->m_prev = nullptr;
    source->m_parent = nullptr;
    source->m_token = 0;
}

void unit_name_t::mark_dying()
{
    if (m_token & DYING_MARK)
        return;
    // A dying unit keeps its place in the list but is no longer found.
    if (g_index && m_next)
        g_index->remove(m_parent, UNL_UNITS, m_token, this);
    m_token |= DYING_MARK;
}

bool unit_name_t::compose_name(mstring_t* out) const
{
    string_fixed_t<TOKEN_LENGTH_MAX + 2> text;
    return out->copy(string::EMPTY) && compose_path(out, m_parent) && token_to_string(&text, m_token) &&
           out->append(text);
}

namespace {

// The address as upper-case hex digits, every digit of the pointer.
void address_digits(char (&digits)[2 * sizeof(void*) + 1], const unit_base_t* unit)
{
    snprintf(digits, sizeof(digits), "%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
             reinterpret_cast<uintptr_t>(unit));
}

}  // namespace

bool unit_name_t::compose_nameless(mstring_t* out, const unit_base_t* unit)
{
    char digits[2 * sizeof(void*) + 1];
    address_digits(digits, unit);
    char text[sizeof("_nameless") + sizeof(digits) * 2];
    unsigned length = sizeof(digits) - 1;
    unsigned n = 0;
    for (const char* p = "_nameless"; *p; ++p)
        text[n++] = *p;
    // The first group takes the remainder when the length is not a multiple of 4.
    unsigned group = length % 4 ? length % 4 : 4;
    for (unsigned i = 0; i < length;) {
        text[n++] = '.';
        for (unsigned k = 0; k < group; ++k)
            text[n++] = digits[i++];
        group = 4;
    }
    text[n] = 0;
    return out->copy(string(text));
}

token_t unit_name_t::compose_nameless_suffix(const unit_base_t* unit)
{
    char digits[2 * sizeof(void*) + 1];
    address_digits(digits, unit);
    token_t token = 0;
    string_to_token(&token, string(digits + sizeof(digits) - 1 - 4));
    return token;
}

}  // namespace morva
