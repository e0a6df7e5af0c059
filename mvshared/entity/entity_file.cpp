// entity files: the ".esc" loader, which reads a server and a client block of entities from text
#include "mvshared/entity/entity_file.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/def/data_cipher.h"
#include "mvshared/resource/resource_loader.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/entity/entity.h"
#include "mvshared/entity/entity_reg.h"
#include "mvshared/ui/ui_resources.h"

namespace morva {

// Turns entity text into live objects and moves them into block memory. A scanner hands one token
// at a time to a recursive descent parser, whose actions construct each entity directly in a
// staging buffer, one per side, and link its item under the parent's item. Once the whole text has
// parsed, finish copies the staging buffers into the block items and tells the entities how far
// they moved; after a failure discard_side tears down what was built. Control runs from
// entity_struct_load through estruct_parse to run.
resource_loader_t entity_esc_loader(".esc", &entity_struct_u::unit_descriptor);

namespace {

enum token_t {
    TK_END,
    TK_ESTRUCT,
    TK_SERVER,
    TK_CLIENT,
    TK_ENTITIES,
    TK_ENTITY,
    TK_EVALUES,
    TK_PINS,
    TK_CONNECT,
    TK_STRING,
    TK_OPEN,
    TK_CLOSE,
    TK_COLON,
    // No grammar rule accepts this token, so a scanning error ends the parse at the next check.
    TK_UNDEFINED,
};

// Longest first, so that "entities" is taken before "entity".
const struct {
    const char* text;
    token_t token;
} keywords[] = {
    {"entities", TK_ENTITIES}, {"estruct", TK_ESTRUCT}, {"evalues", TK_EVALUES}, {"connect", TK_CONNECT},
    {"server", TK_SERVER},     {"client", TK_CLIENT},   {"entity", TK_ENTITY},   {"pins", TK_PINS},
};

// The values serve as indexes into the per-side arrays of the parser and match the number stored
// in entity->side.
enum side_t { SIDE_CLIENT = 0, SIDE_SERVER = 1 };

// One entry of the parent stack: an item and the position of its object in the block.
struct parent_t {
    c_item_t* item;
    uint32_t position;
};

// The extra entry is for slot 0, which holds the block item itself.
constexpr unsigned PARENT_STACK = ESTRUCT_NESTING_MAX + 1;

// Holds the state of one parse and is used for a single run. Each grammar method starts with
// m_token at the token it has to judge and, on success, leaves m_token at the first one it did not
// consume. A false result means the parse is over and goes straight up to run.
class estruct_parser_t {
public:
    estruct_parser_t(const char* text, uint32_t length) : m_text(text), m_length(length) {}
    ~estruct_parser_t();

    bool run(c_item_t* structure);

private:
    // Scanner.
    void next();
    bool scan_string();
    // Grammar.
    bool expect(token_t token);
    bool parse_estruct();
    bool parse_part(side_t side);
    bool parse_entity_tree();
    bool parse_entity();
    bool parse_evalues();
    bool parse_pins();
    // Actions.
    bool open_part(side_t side);
    bool create_entity(const char* class_name);
    void set_value(const char* name, const char* value);

    bool syntax_error() { return fail("syntax error"); }
    bool fail(const char* what);
    void report(const char* what);
    bool finish(c_item_t* structure);
    void discard_side(side_t side);

    // Borrowed from the caller and bounded by m_length, so no terminator is needed; the text must
    // outlive run.
    const char* m_text;
    uint32_t m_length;
    uint32_t m_pos = 0;
    int m_line = 1;
    token_t m_token = TK_END;
    // Overwritten by each call of next, so callers copy a string they still need before moving on.
    char m_token_text[ESTRUCT_STRING_MAX + 1] = {};

    // Indexed by side_t. The parser owns the creation reference of both blocks and gives it up at
    // the end of run.
    c_item_t* m_blocks[2] = {nullptr, nullptr};
    char* m_staging[2] = {nullptr, nullptr};
    // Bytes used in each staging buffer, header included, which is also the position of the next
    // entity.
    uint32_t m_size[2] = {0, 0};
    // Shared by both sides, so a rid seen on one side also sizes the rid count of the other. The
    // start value -1 gives a count of 0 when there are no rids.
    long m_highest_rid = -1;
    parent_t m_parents[PARENT_STACK] = {};
    unsigned m_depth = 0;  // entries on the parent stack
    side_t m_side = SIDE_CLIENT;
    // Null while the entity being read could not be made; its values are then parsed and dropped.
    entity_t* m_current = nullptr;
    c_item_t* m_current_item = nullptr;
    uint32_t m_current_position = 0;
    unsigned m_skipping = 0;  // nesting inside an entity that could not be made
};

estruct_parser_t::~estruct_parser_t()
{
    // Only raw memory is freed and no entity destructor runs here: after a successful run the
    // objects live on in block memory, and after a failed one discard_side is the place where they
    // are destroyed.
    for (char* staging : m_staging)
        ::operator delete(staging, std::nothrow);
}

void estruct_parser_t::report(const char* what)
{
    // Slot 0 of the parent stack is filled by open_part, so before the first part there is no
    // block to name.
    const char* block = m_depth ? m_parents[0].item->get_name() : "";
    error("[estruct parse] %s in (%s) at line %d - token [%s]", what, block, m_line, m_token_text);
}

bool estruct_parser_t::fail(const char* what)
{
    report(what);
    return false;
}

bool estruct_parser_t::scan_string()
{
    unsigned n = 0;
    ++m_pos;  // the opening quote
    while (m_pos < m_length) {
        char c = m_text[m_pos++];
        if (c == '"') {
            m_token_text[n] = 0;
            return true;
        }
        if (c == '\\') {
            // A backslash makes the next character literal, whatever it is: \" gives a quote and
            // \n gives the letter n, not a line break.
            if (m_pos >= m_length)
                break;
            c = m_text[m_pos++];
        }
        // Tested before storing, so the last element of m_token_text stays free for the
        // terminator.
        if (n >= ESTRUCT_STRING_MAX) {
            m_token_text[n] = 0;
            report("string too long");
            return false;
        }
        m_token_text[n++] = c;
    }
    m_token_text[n] = 0;
    report("unterminated string");
    return false;
}

void estruct_parser_t::next()
{
    for (;;) {
        while (m_pos < m_length && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r'))
            ++m_pos;
        if (m_pos >= m_length) {
            m_token = TK_END;
            m_token_text[0] = 0;
            return;
        }
        const char c = m_text[m_pos];
        if (c == '\n') {
            ++m_line;
            ++m_pos;
            continue;
        }
        // A comment ends at the end of its line, or at the end of the text.
        if (c == '#' || (c == '/' && m_pos + 1 < m_length && m_text[m_pos + 1] == '/')) {
            while (m_pos < m_length && m_text[m_pos] != '\n')
                ++m_pos;
            continue;
        }
        break;
    }
    const char c = m_text[m_pos];
    if (c == '"') {
        m_token = scan_string() ? TK_STRING : TK_UNDEFINED;
        // After a broken string the rest of the text cannot be split reliably, so the scanner
        // jumps to the end and further calls yield TK_END.
        if (m_token == TK_UNDEFINED)
            m_pos = m_length;
        return;
    }
    if (c == '{' || c == '}' || c == ':') {
        m_token = c == '{' ? TK_OPEN : (c == '}' ? TK_CLOSE : TK_COLON);
        m_token_text[0] = c;
        m_token_text[1] = 0;
        ++m_pos;
        return;
    }
    for (const auto& keyword : keywords) {
        const size_t n = strlen(keyword.text);
        // The length test comes first because the text may end without a terminator. Case is
        // ignored and the character after the keyword is not looked at, so "Server{" gives
        // TK_SERVER and then TK_OPEN.
        if (m_pos + n <= m_length && strncasecmp(m_text + m_pos, keyword.text, n) == 0) {
            memcpy(m_token_text, m_text + m_pos, n);
            m_token_text[n] = 0;
            m_pos += uint32_t(n);
            m_token = keyword.token;
            return;
        }
    }
    m_token_text[0] = c;
    m_token_text[1] = 0;
    ++m_pos;
    error("unknown token : '%s' at line %d", m_token_text, m_line);
    m_token = TK_UNDEFINED;
}

bool estruct_parser_t::expect(token_t token)
{
    if (m_token != token)
        return syntax_error();
    // Moving on replaces m_token_text, so a caller that needs the text of this token must take it
    // before calling expect.
    next();
    return true;
}

bool estruct_parser_t::parse_estruct()
{
    // A server part, a client part or both in either order, each at most once.
    bool seen[2] = {false, false};
    while (m_token == TK_SERVER || m_token == TK_CLIENT) {
        const side_t side = m_token == TK_SERVER ? SIDE_SERVER : SIDE_CLIENT;
        if (seen[side])
            return syntax_error();
        seen[side] = true;
        if (!parse_part(side))
            return false;
    }
    if (!seen[0] && !seen[1])
        return syntax_error();
    return expect(TK_CLOSE);
}

bool estruct_parser_t::parse_part(side_t side)
{
    next();
    if (m_token != TK_OPEN)
        return syntax_error();
    // The part is opened before its contents are read, because create_entity takes the side and
    // the parent from what open_part sets.
    if (!open_part(side))
        return false;
    next();
    if (!parse_entity_tree())
        return false;
    if (m_token == TK_PINS) {
        next();
        if (!expect(TK_OPEN) || !parse_pins())
            return false;
        if (!expect(TK_CLOSE))
            return false;
    }
    return expect(TK_CLOSE);
}

bool estruct_parser_t::parse_entity_tree()
{
    if (!expect(TK_ENTITIES) || !expect(TK_OPEN))
        return false;
    while (m_token == TK_ENTITY)
        if (!parse_entity())
            return false;
    return expect(TK_CLOSE);
}

bool estruct_parser_t::parse_entity()
{
    next();
    if (m_token != TK_STRING)
        return syntax_error();
    char class_name[ESTRUCT_STRING_MAX + 1];
    // Both arrays have the same size, so the whole token buffer is copied, terminator included.
    // The copy is needed because next overwrites the token text.
    memcpy(class_name, m_token_text, sizeof class_name);
    next();
    if (m_token != TK_OPEN)
        return syntax_error();
    // The entity has to exist before its evalues are parsed, since they are applied one by one to
    // m_current. False is returned only for errors that end the parse; a class that cannot be made
    // still returns true.
    if (!create_entity(class_name))
        return false;
    next();
    if (!expect(TK_EVALUES) || !expect(TK_OPEN) || !parse_evalues() || !expect(TK_CLOSE))
        return false;
    if (m_token == TK_ENTITIES) {
        // The children of the entity just read: its item heads the parent stack meanwhile.
        // Children of an entity that could not be made are read and dropped, and count
        // against the nesting limit all the same.
        const bool made = m_skipping == 0 && m_current_item;
        if (m_depth + m_skipping >= PARENT_STACK)
            return fail("entities nested too deep");
        if (made) {
            m_parents[m_depth++] = {m_current_item, m_current_position};
        } else {
            ++m_skipping;
        }
        if (!parse_entity_tree())
            return false;
        if (made)
            --m_depth;
        else
            --m_skipping;
    }
    // Nothing after the closing brace belongs to this entity any more.
    m_current = nullptr;
    m_current_item = nullptr;
    return expect(TK_CLOSE);
}

bool estruct_parser_t::parse_evalues()
{
    while (m_token == TK_STRING) {
        char name[ESTRUCT_STRING_MAX + 1];
        // The name is copied because the value's token will replace it in m_token_text.
        memcpy(name, m_token_text, sizeof name);
        next();
        if (!expect(TK_COLON))
            return false;
        if (m_token != TK_STRING)
            return syntax_error();
        set_value(name, m_token_text);
        next();
    }
    return true;
}

// Connections are read and have no effect: wires are made by code only.
bool estruct_parser_t::parse_pins()
{
    while (m_token == TK_CONNECT) {
        next();
        if (!expect(TK_OPEN))
            return false;
        // Each connection is two pairs of the form string, colon, string.
        for (int pair = 0; pair < 2; ++pair)
            if (!expect(TK_STRING) || !expect(TK_COLON) || !expect(TK_STRING))
                return false;
        if (!expect(TK_CLOSE))
            return false;
    }
    return true;
}

bool estruct_parser_t::open_part(side_t side)
{
    m_side = side;
    m_depth = 1;
    // The block counts as position 0, so the offset of a top-level entity is measured from the
    // start of the block, header included.
    m_parents[0] = {m_blocks[side], 0};
    m_current = nullptr;
    m_current_item = nullptr;
    return true;
}

bool estruct_parser_t::create_entity(const char* class_name)
{
    m_current = nullptr;
    m_current_item = nullptr;
    // Below an entity that could not be made there is no parent to attach to. m_current stays
    // null, so the values are ignored too.
    if (m_skipping)
        return true;
    entity_reg_t* eclass = entity_get_struct(class_name);
    if (!eclass) {
        error("trying to create unknown entity [%s]", class_name);
        report("unable to continue");
        return true;
    }
    const bool server = m_side == SIDE_SERVER;
    const uint32_t size = server ? eclass->server_size : eclass->client_size;
    const uint32_t position = m_size[m_side];
    // m_size never exceeds the staging size, so the subtraction cannot wrap, whereas position +
    // size could.
    if (size > ESTRUCT_STAGING_SIZE - position)
        return fail("block too large");
    if (m_depth > ESTRUCT_NESTING_MAX)
        return fail("entities nested too deep");
    c_item_t* item = entity_item_create(eclass, true);
    entity_t* entity = item ? entity_create(eclass, server, m_staging[m_side] + position) : nullptr;
    // m_size has not been advanced yet, so the next entity reuses this position. Parsing goes on
    // without this entity and its children.
    if (!entity) {
        if (item)
            item->release();
        report("unable to create entity");
        return true;
    }
    entity_u* unit = static_cast<entity_u*>(item->unit);
    unit->size = size;
    // The offset is relative to the parent's object: a parent at 400 and a child at 640 give 240.
    // block_position keeps the position within the block, which discard_side uses to find the
    // object again.
    unit->offset = position - m_parents[m_depth - 1].position;
    unit->block_position = position;
    unit->set_built(true);
    // At this point data carries the relative offset, not an address.
    item->data = reinterpret_cast<void*>(uintptr_t(unit->offset));
    // The space is claimed only now that the entity exists.
    m_size[m_side] = position + size;
    entity->item = item;
    entity->side = server ? 1 : 0;
    c_item_t* parent = m_parents[m_depth - 1].item;
    parent->manager->add_child(parent, item);
    m_current = entity;
    m_current_item = item;
    m_current_position = position;
    return true;
}

void estruct_parser_t::set_value(const char* name, const char* value)
{
    if (!m_current)
        return;
    if (strcmp(name, "rid") == 0) {
        // Base 0 accepts prefixes: "0x10" is 16 and "010" is 8.
        const long rid = strtol(value, nullptr, 0);
        // The rid table holds one entry per 16-bit rid; larger numbers are not counted.
        if (rid >= long(ESTRUCT_RID_MAX))
            warning("[estruct parse] rid %ld out of range at line %d", rid, m_line);
        else if (rid > m_highest_rid)
            m_highest_rid = rid;
    }
    // A repeated name appends when the value is a table, so two lines for one table give elements
    // 0 and 1; for a single value the later line wins. A refused value is only warned about and
    // does not stop the parse.
    if (m_current->set_value_table(name, value) < 0)
        warning("trying to set unknown evalue [%s]", name);
}

// Tears down the entities a side built at base (its staging memory, or the block memory
// they were copied to) and lets their items go, children first.
void estruct_parser_t::discard_side(side_t side)
{
    c_item_t* block = m_blocks[side];
    if (!block)
        return;
    c_item_t** items = new (std::nothrow) c_item_t*[ENTITY_WORK_MAX];
    if (!items) {
        error("[estruct parse] no memory to release the entities of a block");
        return;
    }
    const int n = entity_tree_collect(block, items, ENTITY_WORK_MAX);
    // A negative result is taken to mean that the array was filled completely.
    const int count = n < 0 ? int(ENTITY_WORK_MAX) : n;
    for (int i = count; i-- > 0;) {
        entity_u* unit = static_cast<entity_u*>(items[i]->unit);
        if (unit->is_built() && !items[i]->has(CI_MEM_VALID)) {
            unit->set_built(false);
            // The address is worked out from the staging buffer and the recorded position, because
            // the item itself holds only an offset.
            void* at = m_staging[side] + unit->block_position;
            entity_destroy(static_cast<entity_t*>(at), at);
        }
        items[i]->release();
    }
    delete[] items;
}

bool estruct_parser_t::finish(c_item_t* structure)
{
    bool keep[2];
    for (int side = 0; side < 2; ++side) {
        // A side is kept only if its block has at least one entity directly below it; otherwise
        // its pointer in the structure stays null.
        keep[side] = false;
        for (c_item_t* child = m_blocks[side]->first_child; child && !keep[side]; child = child->next_sibling)
            keep[side] = child->hw_kind2 == ENTITY_ITEM_KIND;
    }
    // Memory first, so that a refusal leaves everything still in the staging buffers.
    c_item_manager_t* manager = structure->manager;
    auto* words = static_cast<entity_struct_data_t*>(manager->alloc_data(structure, sizeof(entity_struct_data_t)));
    if (!words)
        return false;
    for (int side = 0; side < 2; ++side) {
        if (keep[side] && !manager->alloc_data(m_blocks[side], m_size[side])) {
            // The second block may be refused after the first one got its memory, so whatever was
            // allocated is given back, and then the structure's own data.
            for (c_item_t* block : m_blocks)
                if (block->has(CI_MEM_VALID))
                    manager->release_data(block);
            manager->release_data(structure);
            return false;
        }
    }
    structure->lock();
    words->client = words->server = nullptr;
    for (int side = 0; side < 2; ++side) {
        if (!keep[side])
            continue;
        c_item_t* block = m_blocks[side];
        block->lock();
        block->fix();
        char* data = static_cast<char*>(block->data);
        // The entities are moved as raw bytes without running constructors. The header is filled
        // in after the copy, which would otherwise overwrite it with the zeroed staging header.
        memcpy(data, m_staging[side], m_size[side]);
        auto* header = reinterpret_cast<eblock_header_t*>(data);
        header->size = m_size[side];
        header->rid_count = uint32_t(m_highest_rid + 1);
        // Every entity item finds its object in the block's memory now.
        c_item_t** items = new (std::nothrow) c_item_t*[ENTITY_WORK_MAX];
        const int n = items ? entity_tree_collect(block, items, ENTITY_WORK_MAX) : 0;
        // Pointers into an entity's own memory still aim at the staging buffer after the copy;
        // mem_move gets the distance to correct them. From staging 0x1000 to block 0x9000 the
        // delta is 0x8000, so 0x1040 becomes 0x9040.
        const ptrdiff_t delta = data - m_staging[side];
        for (int i = 0; i < (n < 0 ? int(ENTITY_WORK_MAX) : n); ++i) {
            if (item_use_data(items[i])) {
                item_drop_data(items[i]);
                if (entity_t* entity = entity_of_item(items[i]))
                    entity->mem_move(delta);
            }
        }
        delete[] items;
        // The structure's data needs a reference of its own, since run drops the creation
        // reference right after this.
        block->add_ref();
        (side == SIDE_CLIENT ? words->client : words->server) = block;
    }
    return true;
}

bool estruct_parser_t::run(c_item_t* structure)
{
    for (int side = 0; side < 2; ++side) {
        m_staging[side] = static_cast<char*>(::operator new(ESTRUCT_STAGING_SIZE, std::nothrow));
        if (!m_staging[side]) {
            error("[estruct parse] no memory for the staging buffers");
            // Nothing has been built yet, and the destructor frees the buffer that may already
            // exist.
            return false;
        }
        // Only the header is cleared; the first entity goes right behind it.
        memset(m_staging[side], 0, sizeof(eblock_header_t));
        m_size[side] = sizeof(eblock_header_t);
    }
    m_blocks[SIDE_CLIENT] = eblock_item_create();
    m_blocks[SIDE_SERVER] = eblock_item_create();
    bool ok = m_blocks[SIDE_CLIENT] && m_blocks[SIDE_SERVER];
    if (ok) {
        next();
        // A text may hold several estruct sections, or none at all, in which case both pointers of
        // the structure end up null.
        while (ok && m_token != TK_END) {
            ok = expect(TK_ESTRUCT) && expect(TK_OPEN) && parse_estruct();
        }
        if (ok)
            ok = finish(structure);
    }
    for (int side = 0; side < 2; ++side) {
        // The entities go before the blocks are released, because discard_side reaches them
        // through the block's item tree.
        if (!ok)
            discard_side(side_t(side));
        if (m_blocks[side])
            m_blocks[side]->release();
    }
    return ok;
}

}  // namespace

bool estruct_parse(c_item_t* item, const char* text, uint32_t length)
{
    if (!item || !text)
        return false;
    // The token buffer and the parent stack are members, so allocating the parser keeps them off
    // the call stack.
    estruct_parser_t* parser = new (std::nothrow) estruct_parser_t(text, length);
    if (!parser) {
        error("[estruct parse] no memory for the parser");
        return false;
    }
    const bool ok = parser->run(item);
    delete parser;
    return ok;
}

bool entity_struct_load(c_item_t* item)
{
    if (!item)
        return false;
    cipher_buf_t* text = decipher_file(string(item->get_name()));
    if (!text)
        return false;
    const bool ok = estruct_parse(item, text->data, text->length);
    // The buffer can go whether or not the parse succeeded: the parser that pointed into it is
    // already deleted.
    cipher_buf_free(text);
    if (!ok) {
        error("[entity_loader] parse error in '%s'", item->get_name());
        return false;
    }
    return true;
}

void eblock_release_entities(c_item_t* block)
{
    if (!block)
        return;
    // The items are gathered into an array first, so the tree is not being walked while releases
    // change it. Unlike discard_side, this drops one reference per item and does not call
    // entity_destroy.
    c_item_t** items = new (std::nothrow) c_item_t*[ENTITY_WORK_MAX];
    if (!items) {
        error("[entity_loader] no memory to release the entities of a block");
        return;
    }
    const int n = entity_tree_collect(block, items, ENTITY_WORK_MAX);
    for (int i = (n < 0 ? int(ENTITY_WORK_MAX) : n); i-- > 0;)
        items[i]->release();
    delete[] items;
}

void entity_register_loader()
{
    // The host function is a pointer that may be unset, in which case registering does nothing.
    // entity_unregister_loader must pass the same loader object.
    if (mm_register_loader)
        mm_register_loader(&entity_esc_loader);
}

void entity_unregister_loader()
{
    if (mm_unregister_loader)
        mm_unregister_loader(&entity_esc_loader);
}

void entity_free_unreferenced()
{
    // Structures come before blocks because a loaded structure holds a reference to each block it
    // uses. For each type, memory is freed before the items are removed.
    for (const unit_descriptor_t* type :
         {&entity_struct_u::unit_descriptor, &entity_u::unit_descriptor, &eblock_u::unit_descriptor}) {
        if (_mm_mem_free_unreferenced)
            _mm_mem_free_unreferenced(-1, type);
        if (_mm_remove_unreferenced)
            _mm_remove_unreferenced(-1, type);
    }
}

}  // namespace morva
