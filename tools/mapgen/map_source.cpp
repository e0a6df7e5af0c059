// map sources: the text that mapgen turns into a binary map, read into start position, nodes and items
#include "tools/mapgen/map_source.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "game/management/item/items.h"
#include "mvcore/strings/text_cursor.h"

namespace morva::mapgen {

namespace {

// Nodes closer than this (squared metres) would be one node to the game.
constexpr float SAME_NODE_DISTANCE_SQ = 0.01f;
// The largest item type id of the factory's table.
constexpr uint32_t ITEM_TYPE_LAST = 15;
// The highest view_class an item may carry; read_item refuses 4 and above.
constexpr uint32_t VIEW_CLASS_LAST = 3;

// One statement: its line and its words.
struct statement_t {
    // The line the statement starts on, used in every report about it.
    uint32_t line = 0;
    std::vector<std::string> words;
};

// Blanks separate words; line ends are kept apart because they end the whole statement.
bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Both characters count, so files with "\n" and with "\r\n" split alike.
bool is_line_end(char c)
{
    return c == '\n' || c == '\r';
}

// Splits the text into statements of words; false (reported) for a quoted word that is
// not closed on its line.
bool split_statements(const std::string& path, const std::string& text, std::vector<statement_t>& out)
{
    text_cursor_t cursor(text.data(), text.size(), 0);
    while (!cursor.at_end()) {
        statement_t statement;
        statement.line = cursor.line();
        for (;;) {
            cursor.skip_spaces();
            if (cursor.at_end() || is_line_end(cursor.peek()))
                break;
            // A comment runs up to the "\n", which is left for the code below so that the line
            // ends as usual. Any "\r" before it is skipped with the comment.
            if (cursor.peek() == '#') {
                while (!cursor.at_end() && cursor.peek() != '\n')
                    cursor.advance(1);
                break;
            }
            std::string word;
            // A '#' ends a word even without a blank before it, so a name can contain one only
            // inside quotes.
            while (!cursor.at_end() && !is_blank(cursor.peek()) && !is_line_end(cursor.peek()) && cursor.peek() != '#') {
                const char c = cursor.peek();
                cursor.advance(1);
                // Quotes may open anywhere in a word and are dropped, and the text between them
                // joins the rest: key="a b" becomes the one word key=a b.
                if (c != '"') {
                    word += c;
                    continue;
                }
                bool closed = false;
                while (!cursor.at_end() && !is_line_end(cursor.peek())) {
                    const char q = cursor.peek();
                    cursor.advance(1);
                    if (q == '"') {
                        closed = true;
                        break;
                    }
                    if (q == '\\' && (cursor.peek() == '"' || cursor.peek() == '\\')) {
                        word += cursor.peek();
                        cursor.advance(1);
                        continue;
                    }
                    word += q;
                }
                if (!closed)
                    return report(path, statement.line, "a quoted word is not closed on its line");
            }
            // Pushed even when empty, so "" counts as a word and keeps the positions of the words
            // after it.
            statement.words.push_back(word);
        }
        // "\r\n" is taken as one line end, and a lone "\r" or "\n" ends the line as well.
        if (cursor.peek() == '\r')
            cursor.advance(1);
        if (cursor.peek() == '\n')
            cursor.advance(1);
        // Empty lines and pure comment lines leave no statement, so reader_t::read can rely on
        // words[0].
        if (!statement.words.empty())
            out.push_back(std::move(statement));
    }
    return true;
}

// A real number: the whole word, finite and within single precision.
bool parse_float(const std::string& word, float& out)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = strtod(word.c_str(), &end);
    // Text left after the number, as in "1.5m", is refused, and the bound just below the largest
    // float keeps the cast finite.
    if (*end || errno == ERANGE || !std::isfinite(value) || std::fabs(value) > 3.4e38)
        return false;
    out = float(value);
    return true;
}

// A whole number from 0 to last: the whole word, base from its prefix.
bool parse_unsigned(const std::string& word, uint64_t last, uint64_t& out)
{
    // strtoull takes a minus sign and wraps the number, so "-1" would come back as the largest
    // 64-bit value. Signs are therefore refused before it runs.
    if (word.empty() || word[0] == '-' || word[0] == '+')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = strtoull(word.c_str(), &end, 0);
    // Base 0 above makes "0x1F" 31 and "010" 8. The bound last is the limit of the caller's field,
    // so the caller can narrow the result without loss.
    if (*end || errno == ERANGE || value > last)
        return false;
    out = value;
    return true;
}

// Comma-separated parts of a value.
std::vector<std::string> split_commas(const std::string& value)
{
    // An empty value gives one empty part, not none, so "nodes=" is refused as an unknown node and
    // does not pass as an empty list.
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t comma = value.find(',', from);
        parts.push_back(value.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos)
            return parts;
        from = comma + 1;
    }
}

// The nodes met so far by grid cell of a metre, to find a node's close neighbours.
class node_grid_t {
public:
    // Keeps a reference and works with indices, so the node list may grow and move its storage
    // between calls.
    explicit node_grid_t(const std::vector<map_node_source_t>& nodes) : m_nodes(nodes) {}

    // The node within 0.1 m of the position, or -1.
    int find_close(const vec3& p) const
    {
        // A node within 0.1 m can lie at most one cell away on each axis, so the 27 cells around
        // the point are enough. Looking only at its own cell would miss 0.95 and 1.02, which are
        // 0.07 apart but in cells 0 and 1.
        const int64_t cx = cell(p.x), cy = cell(p.y), cz = cell(p.z);
        for (int64_t x = cx - 1; x <= cx + 1; ++x)
            for (int64_t y = cy - 1; y <= cy + 1; ++y)
                for (int64_t z = cz - 1; z <= cz + 1; ++z) {
                    auto found = m_cells.find(key(x, y, z));
                    if (found == m_cells.end())
                        continue;
                    // The exact distance decides. Different cells may share a key, which only
                    // brings more candidates; equal cells always have equal keys, so none is
                    // missed.
                    for (unsigned index : found->second)
                        if ((m_nodes[index].position - p).length_squared() < SAME_NODE_DISTANCE_SQ)
                            return int(index);
                }
        return -1;
    }
    // The index may be that of a node not yet in the list, as read_node does, but the node must be
    // there before find_close runs again.
    void add(const vec3& p, unsigned index) { m_cells[key(cell(p.x), cell(p.y), cell(p.z))].push_back(index); }

private:
    // Cells are a metre wide; far-out values share the outermost cells, which only makes
    // more candidates to compare exactly.
    static int64_t cell(float v)
    {
        // Positions may reach 3.4e38, far beyond int64_t, where the conversion would be undefined.
        // Limiting them first also leaves room for the cx - 1 and cx + 1 of the search.
        const double limit = 1e15;
        // Floor, unlike a plain cast, rounds down below zero too: -0.5 falls in cell -1 and 0.5 in
        // cell 0, so the cells around zero are as wide as the others.
        const double c = std::floor(double(v));
        return int64_t(c < -limit ? -limit : c > limit ? limit : c);
    }
    // Packs a cell into one map key. Each step mixes in the hash so far, so that the order of the
    // coordinates counts. The unsigned arithmetic may wrap, which is well defined.
    static uint64_t key(int64_t x, int64_t y, int64_t z)
    {
        uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull;
        h ^= uint64_t(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= uint64_t(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return h;
    }

    // Must be the list whose indices are given to add, and must outlive the grid.
    const std::vector<map_node_source_t>& m_nodes;
    std::unordered_map<uint64_t, std::vector<unsigned>> m_cells;
};

// Reads the statements into the source.
class reader_t {
public:
    // Path, kinds and source are kept as references and have to outlive the reader. The grid looks
    // at out.nodes itself, the list that read_node fills.
    reader_t(const std::string& path, const std::vector<map_kind_t>& kinds, map_source_t& out)
        : m_path(path), m_kinds(kinds), m_out(out), m_grid(out.nodes)
    {
    }

    bool read(const statement_t& s)
    {
        // Set before anything else, because every fail below reports this line.
        m_line = s.line;
        const std::string& word = s.words[0];
        if (word == "start")
            return read_start(s.words);
        if (word == "node")
            return read_node(s.words);
        if (word == "item")
            return read_item(s.words);
        return fail("unknown statement '" + word + "' (start, node or item)");
    }

private:
    // Returns false, as report does, so a check can end in "|| fail(...)" and a method in "return
    // fail(...)".
    bool fail(const std::string& what) { return report(m_path, m_line, what); }

    bool number(const std::string& word, const char* what, float& out)
    {
        // The message is built and reported only when parsing failed.
        return parse_float(word, out) || fail(std::string(what) + " '" + word + "' is not a number");
    }
    bool whole(const std::string& word, const char* what, uint64_t last, uint64_t& out)
    {
        return parse_unsigned(word, last, out) ||
               fail(std::string(what) + " '" + word + "' is not a whole number from 0 to " + std::to_string(last));
    }
    // Reads three words from at on. The caller has to make sure that they exist; the first bad
    // coordinate stops the rest, so only one report is made.
    bool position(const std::vector<std::string>& words, size_t at, vec3& out)
    {
        return number(words[at], "x", out.x) && number(words[at + 1], "y", out.y) && number(words[at + 2], "z", out.z);
    }
    // A fresh name: not empty, no '=' or ',', not taken by a node or an item.
    bool new_name(const std::string& name)
    {
        // A '=' would make the name look like a key, and a ',' would split it in an item's node
        // list.
        if (name.empty() || name.find_first_of("=,") != std::string::npos)
            return fail("'" + name + "' cannot be a name");
        // Nodes and items share one set of names, so an item cannot be called like a node. The
        // stored line lets the message point at the first use.
        auto taken = m_names.find(name);
        if (taken != m_names.end())
            return fail("the name '" + name + "' is taken (line " + std::to_string(taken->second) + ")");
        m_names.emplace(name, m_line);
        return true;
    }
    // The key=value words from the given word on; a key given twice is refused unless
    // the kind lets it repeat.
    bool keys(const std::vector<std::string>& words, size_t from, std::vector<map_key_t>& out,
              const map_kind_t* kind = nullptr)
    {
        for (size_t i = from; i < words.size(); ++i) {
            // The first '=' separates key and value, so a value may hold further ones: "a=b=c"
            // gives key "a" and value "b=c". An empty key is refused, an empty value is left for
            // the key's own parser.
            const size_t equals = words[i].find('=');
            if (equals == std::string::npos || equals == 0)
                return fail("'" + words[i] + "' is no key=value");
            map_key_t key{words[i].substr(0, equals), words[i].substr(equals + 1)};
            bool repeats = false;
            // Nodes pass no kind and get an empty list, so none of their keys may repeat. The loop
            // runs over a temporary, which a range-based for keeps alive until it ends.
            for (const std::string& name : kind ? kind->repeatable : std::vector<std::string>())
                repeats = repeats || name == key.key;
            // Compares with all earlier keys of the statement, so out has to be empty when the
            // caller passes it in.
            for (const map_key_t& earlier : out)
                if (earlier.key == key.key && !repeats)
                    return fail("the key '" + key.key + "' is given twice");
            out.push_back(std::move(key));
        }
        return true;
    }

    bool read_start(const std::vector<std::string>& words)
    {
        if (m_start_line)
            return fail("a second start (the first is on line " + std::to_string(m_start_line) + ")");
        if (words.size() != 4)
            return fail("start takes X Y Z");
        m_start_line = m_line;
        return position(words, 1, m_out.start);
    }

    bool read_node(const std::vector<std::string>& words)
    {
        // Counts the statement word itself: node, NAME, X, Y and Z make five, and keys begin at
        // index 5.
        if (words.size() < 5)
            return fail("node takes NAME X Y Z and its keys");
        map_node_source_t node;
        node.name = words[1];
        node.line = m_line;
        if (!new_name(node.name) || !position(words, 2, node.position))
            return false;
        std::vector<map_key_t> given;
        if (!keys(words, 5, given))
            return false;
        for (const map_key_t& k : given) {
            uint64_t value = 0;
            if (k.key == "dir") {
                // Three numbers are needed; they are stored as given, without being normalised.
                const std::vector<std::string> parts = split_commas(k.value);
                if (parts.size() != 3)
                    return fail("dir '" + k.value + "' is not DX,DY,DZ");
                if (!number(parts[0], "dir", node.direction.x) || !number(parts[1], "dir", node.direction.y) ||
                    !number(parts[2], "dir", node.direction.z))
                    return false;
            } else if (k.key == "flags") {
                if (!whole(k.value, "flags", UINT32_MAX, value))
                    return false;
                node.flags = uint32_t(value);
            } else if (k.key == "road_name") {
                if (!whole(k.value, "road_name", UINT8_MAX, value))
                    return false;
                node.road_name = uint8_t(value);
            } else {
                return fail("unknown key '" + k.key + "' of a node (dir, flags or road_name)");
            }
        }
        // Compared only with nodes from earlier statements, as this one is not in the grid yet.
        // Each new node is checked against all before it, which covers every pair.
        const int close = m_grid.find_close(node.position);
        if (close >= 0)
            return fail("node '" + node.name + "' is within 0.1 m of node '" + m_out.nodes[unsigned(close)].name +
                        "' (line " + std::to_string(m_out.nodes[unsigned(close)].line) + "); the game would merge them");
        // The current size is the index the node gets from the push_back below. Grid and name
        // index must be filled before that line, because it moves the name out of node.
        m_grid.add(node.position, unsigned(m_out.nodes.size()));
        m_node_index.emplace(node.name, unsigned(m_out.nodes.size()));
        m_out.nodes.push_back(std::move(node));
        return true;
    }

    bool read_item(const std::vector<std::string>& words)
    {
        if (words.size() < 3)
            return fail("item takes TYPE NAME and its keys");
        map_item_source_t item;
        item.line = m_line;
        item.name = words[2];
        const std::string& type_name = words[1];
        // Type 0 stands for not found, so the loop ends at the first match. item_type_name is
        // tested for null before it is compared, as an id may have no name.
        for (uint32_t id = 0; id <= ITEM_TYPE_LAST && !item.type; ++id)
            if (item_type_name(id) && type_name == item_type_name(id))
                item.type = id;
        if (!item.type)
            return fail("unknown item type '" + type_name + "'");
        // The item points into the caller's kind list, so that list must stay in place for as long
        // as the source is used.
        for (const map_kind_t& kind : m_kinds)
            if (kind.type_name == type_name)
                item.kind = &kind;
        // Separate from the check above: here the type name is known to the game's table, but no
        // kind was handed in for it.
        if (!item.kind)
            return fail("mapgen knows no item kind '" + type_name + "'");
        if (!new_name(item.name))
            return false;
        std::vector<map_key_t> given;
        if (!keys(words, 3, given, item.kind))
            return false;
        for (map_key_t& k : given) {
            uint64_t value = 0;
            // view_class, flags and nodes are taken here for every kind and never reach its fill.
            if (k.key == "view_class") {
                if (!whole(k.value, "view_class", VIEW_CLASS_LAST, value))
                    return false;
                item.view_class = uint8_t(value);
            } else if (k.key == "flags") {
                if (!whole(k.value, "flags", UINT32_MAX, value))
                    return false;
                item.flags = uint32_t(value);
            } else if (k.key == "nodes") {
                for (const std::string& name : split_commas(k.value)) {
                    // A node must be defined on an earlier line than the items that use it.
                    // Indices are kept in the order written, which matters to kinds that give node
                    // 0 a role of its own.
                    auto found = m_node_index.find(name);
                    if (found == m_node_index.end())
                        return fail("unknown node '" + name + "'");
                    item.nodes.push_back(found->second);
                }
            } else {
                // This check is what lets the fill functions treat their last branch as the one
                // remaining key. Keys are passed on in source order.
                bool known = false;
                for (const std::string& key : item.kind->keys)
                    known = known || key == k.key;
                if (!known)
                    return fail("unknown key '" + k.key + "' of " + type_name);
                item.keys.push_back(std::move(k));
            }
        }
        // Only kinds with link_nodes have their node count checked here, after all keys are read,
        // since nodes may stand anywhere among them.
        if (item.kind->link_nodes && item.nodes.size() != 2)
            return fail(type_name + " '" + item.name + "' lies between two nodes, nodes=A,B");
        m_out.items.push_back(std::move(item));
        return true;
    }

    const std::string& m_path;
    const std::vector<map_kind_t>& m_kinds;
    map_source_t& m_out;
    node_grid_t m_grid;
    uint32_t m_line = 0;
    // Line of the start statement, 0 until one is read.
    uint32_t m_start_line = 0;
    // Every name taken, by node or item, with its line.
    std::unordered_map<std::string, uint32_t> m_names;
    // Node names to indices in the source's node list; items are missing from it, so an item
    // cannot be used as a node.
    std::unordered_map<std::string, unsigned> m_node_index;
};

}  // namespace

// Always returns false, so callers can report and fail in one statement.
bool report(const std::string& path, uint32_t line, const std::string& what)
{
    fprintf(stderr, "mapgen: %s:%u: %s\n", path.c_str(), line, what.c_str());
    return false;
}

bool parse_map_source(const std::string& path, const std::string& text, const std::vector<map_kind_t>& kinds,
                      map_source_t& out)
{
    // Clears what an earlier parse left. After a failure out holds the statements read up to the
    // bad one, so it is usable only when this returns true.
    out = map_source_t();
    out.path = path;
    std::vector<statement_t> statements;
    if (!split_statements(path, text, statements))
        return false;
    reader_t reader(path, kinds, out);
    // Stops at the first bad statement, which keeps it to a single report for each source.
    for (const statement_t& statement : statements)
        if (!reader.read(statement))
            return false;
    return true;
}

bool read_map_source(const std::string& path, const std::vector<map_kind_t>& kinds, map_source_t& out)
{
    // Opened as binary so the bytes arrive unchanged; split_statements deals with either form of
    // line end.
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        fprintf(stderr, "mapgen: %s: cannot be read\n", path.c_str());
        return false;
    }
    std::string text;
    char buffer[65536];
    size_t n;
    // fread returns 0 at the end of the file and on an error alike, so ferror has to tell them
    // apart, and it must be asked before fclose.
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    const bool failed = ferror(file);
    fclose(file);
    if (failed) {
        fprintf(stderr, "mapgen: %s: cannot be read\n", path.c_str());
        return false;
    }
    return parse_map_source(path, text, kinds, out);
}

}  // namespace morva::mapgen
