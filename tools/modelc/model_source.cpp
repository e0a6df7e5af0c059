// model sources: the compiler's line-based text read into a model through the bounded text cursor
#include "tools/modelc/model_source.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "game/models/model_format.h"
#include "mvcore/strings/text_cursor.h"

namespace morva::modelc {

namespace {

// The cylinder uses the most vertices for a given side count, 4 * (sides + 1). At 256 sides that
// is 1028, which fits the 16-bit indices the primitives use.
constexpr unsigned MAX_SIDES = 256;
// Counts the terminating zero, so a quoted text holds at most 255 characters.
constexpr size_t MAX_TEXT = 256;

// Reads one statement per line and fills the model as it goes. Parts, animations and keys have no
// closing word: pieces and locators go to the last part, keys to the last animation and poses to
// the last key. Names that may be used before they are declared, and the animations as a whole,
// wait in member lists until finish(). The reading methods return false after the error has been
// set, and callers pass that straight up, so the first error ends the parse.
class parser_t {
public:
    parser_t(const char* text, size_t length, model_t* model, source_error_t* error)
        : c(text, length, TEXT_COMMENT_HASH), m(*model), m_error(error)
    {
    }

    bool run()
    {
        for (;;) {
            c.skip_blanks();
            if (c.at_end())
                break;
            // Noted before any word is read, so that an error in this statement carries its line,
            // as do the lists that keep lines for finish().
            m_line = c.line();
            std::string keyword;
            if (!word(&keyword, "a statement") || !statement(keyword) || !line_end())
                return false;
        }
        m_line = 0;
        return finish();
    }

private:
    // Returns false in every case so that callers can report and leave in one statement. The
    // format attribute counts the hidden object pointer as argument 1, hence 2 and 3. Messages
    // beyond 299 characters are cut by vsnprintf.
    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char what[300];
        va_list args;
        va_start(args, format);
        vsnprintf(what, sizeof what, format, args);
        va_end(args);
        m_error->line = m_line;
        m_error->what = what;
        return false;
    }

    // Whether the line holds more words.
    bool more()
    {
        c.skip_spaces();
        return !c.at_line_end();
    }

    std::string peek_word()
    {
        // Reads from a copy of the cursor, so that quoting a word in a message leaves the real
        // position alone.
        text_cursor_t ahead = c;
        text_view_t view;
        ahead.read_token(view);
        return std::string(view.data, view.length);
    }

    bool line_end()
    {
        if (more())
            return fail("unexpected '%s'", peek_word().c_str());
        return true;
    }

    // A number must end at a blank or the end of the line.
    bool ends_here()
    {
        // Without this test "12abc" would pass as 12 and leave "abc" to be taken for the next
        // word. A '#' also ends a number, so a comment may follow it without a space.
        const char next = c.peek();
        return next == 0 || next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '#';
    }

    bool word(std::string* out, const char* what)
    {
        if (!more())
            return fail("%s expected", what);
        text_view_t view;
        c.read_token(view);
        out->assign(view.data, view.length);
        return true;
    }

    // A name of the token alphabet, kept in small letters.
    bool name(std::string* out, const char* what)
    {
        if (!word(out, what))
            return false;
        // The length is tested before the letters are folded. Since names are stored in small
        // letters, "Door" and "door" are one name to each lookup and duplicate check; statement
        // and option words are compared as written.
        if (out->size() > 12)
            return fail("the %s '%s' is longer than 12 characters", what, out->c_str());
        for (char& ch : *out) {
            if (ch >= 'A' && ch <= 'Z')
                ch = char(ch - 'A' + 'a');
            if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_'))
                return fail("the %s '%s' holds a character other than letters, digits and '_'", what, out->c_str());
        }
        return true;
    }

    bool number(float* out, const char* what)
    {
        if (!more())
            return fail("%s expected", what);
        if (!c.read_float(*out) || !ends_here())
            return fail("%s expected, found '%s'", what, peek_word().c_str());
        return true;
    }

    // Stops at the first bad number; the values before it have been written to out by then.
    bool numbers(float* out, unsigned n, const char* what)
    {
        for (unsigned i = 0; i < n; ++i)
            if (!number(&out[i], what))
                return false;
        return true;
    }

    bool vec(vec3f* out, const char* what) { return numbers(out->data(), 3, what); }

    // Reads a whole number and checks it against low and high, both of which are allowed. The
    // 64-bit type lets callers ask for the full unsigned 32-bit range and still have negative
    // input refused before they narrow it.
    bool integer(int64_t* out, int64_t low, int64_t high, const char* what)
    {
        if (!more())
            return fail("%s expected", what);
        if (!c.read_int(*out) || !ends_here())
            return fail("%s expected, found '%s'", what, peek_word().c_str());
        if (*out < low || *out > high)
            return fail("%s %lld is not within %lld to %lld", what, static_cast<long long>(*out),
                        static_cast<long long>(low), static_cast<long long>(high));
        return true;
    }

    bool quoted(std::string* out, const char* what)
    {
        text_view_t view;
        char buffer[MAX_TEXT];
        if (!more() || !c.read_quoted(view))
            return fail("%s expected in double quotes", what);
        // The view still holds the escapes as written. They are resolved into the buffer, and a
        // text that does not fit is an error instead of being cut short.
        if (!text_unescape(view, buffer, sizeof buffer))
            return fail("%s is longer than %zu characters", what, MAX_TEXT - 1);
        out->assign(buffer);
        return true;
    }

    bool read_colour(uint32_t* out)
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            int64_t byte;
            if (!integer(&byte, 0, 255, "a colour byte"))
                return false;
            // The first byte goes lowest: "255 128 0 255" becomes 0xFF0080FF. The result is stored
            // only after all four bytes have been read.
            value |= uint32_t(byte) << (8 * i);
        }
        *out = value;
        return true;
    }

    // Gives the position of the first entry with this name, or -1. The lists searched here only
    // grow at the end during a parse, so a position found once, such as a bone's, stays valid in
    // later statements.
    template <class T>
    static int find(const std::vector<T>& list, const std::string& name)
    {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == name)
                return int(i);
        return -1;
    }

    // Hands the rest of the line to the method for the keyword. Each one takes the words it knows,
    // and run() then refuses whatever is left on the line.
    bool statement(const std::string& keyword)
    {
        if (keyword == "slots")
            return slots();
        if (keyword == "look")
            return look();
        if (keyword == "physics")
            return physics();
        if (keyword == "variant")
            return variant();
        if (keyword == "part")
            return part();
        if (keyword == "piece")
            return piece();
        if (keyword == "locator")
            return locator();
        if (keyword == "bone")
            return bone();
        if (keyword == "anim")
            return anim();
        if (keyword == "key")
            return key();
        if (keyword == "pose")
            return pose();
        if (keyword == "shape")
            return shape();
        return fail("unknown statement '%s'", keyword.c_str());
    }

    bool slots()
    {
        // Each look reads as many material paths as there are slots, so the count cannot change
        // once a look exists. A separate flag is needed because a given count of 0 is valid and
        // would otherwise look like none given.
        if (m_slots_given || !m.looks.empty())
            return fail("the slots are given once, before the looks");
        int64_t n;
        if (!integer(&n, 0, 64, "a slot count"))
            return false;
        m.slots = uint32_t(n);
        m_slots_given = true;
        return true;
    }

    bool look()
    {
        look_t look;
        if (!name(&look.name, "look name"))
            return false;
        if (find(m.looks, look.name) >= 0)
            return fail("the look '%s' is named twice", look.name.c_str());
        // Wants exactly one path per slot: too few fail in quoted(), and a surplus one fails in
        // the line_end() call after the statement.
        for (uint32_t i = 0; i < m.slots; ++i) {
            std::string path;
            if (!quoted(&path, "a material path"))
                return false;
            look.materials.push_back(path);
        }
        m.looks.push_back(look);
        return true;
    }

    bool physics()
    {
        std::string look;
        if (!name(&look, "look name"))
            return false;
        const int index = find(m.looks, look);
        if (index < 0)
            return fail("unknown look '%s'", look.c_str());
        std::vector<uint32_t>& numbers = m.looks[size_t(index)].physics;
        // A second physics statement for the same look replaces the first list instead of adding
        // to it.
        numbers.clear();
        while (more()) {
            int64_t n;
            if (!integer(&n, 0, 0xFFFFFFFF, "a physics material"))
                return false;
            numbers.push_back(uint32_t(n));
        }
        return true;
    }

    bool variant()
    {
        variant_t variant;
        if (!name(&variant.name, "variant name"))
            return false;
        if (find(m.variants, variant.name) >= 0)
            return fail("the variant '%s' is named twice", variant.name.c_str());
        if (more()) {
            std::string option;
            if (!word(&option, "hide") || option != "hide")
                return fail("'hide' expected, found '%s'", option.c_str());
            while (more()) {
                std::string part;
                if (!name(&part, "part name"))
                    return false;
                // Only the name is kept, since the part may be declared further down. finish()
                // checks that it exists and uses the line stored in m_variant_lines, which grows
                // in step with the variants, to report it.
                variant.hidden.push_back(part);
            }
        }
        m.variants.push_back(variant);
        m_variant_lines.push_back(m_line);
        return true;
    }

    bool part()
    {
        part_t part;
        if (!name(&part.name, "part name"))
            return false;
        if (find(m.parts, part.name) >= 0)
            return fail("the part '%s' is named twice", part.name.c_str());
        m.parts.push_back(part);
        return true;
    }

    // The sizes of a primitive, then its options, into a piece.
    struct primitive_t {
        std::string kind;
        float dims[3] = {};
        place_t place;
        std::array<float, 2> map = {1, 1};
        unsigned sides = 16;
    };

    // Reads the kind and as many sizes as it needs: three for a box or inbox, two for the others.
    // As no other kind gets past this point, build() can treat its last branch as the quad.
    bool primitive_sizes(primitive_t* p)
    {
        if (!word(&p->kind, "a primitive"))
            return false;
        if (p->kind == "box" || p->kind == "inbox")
            return numbers(p->dims, 3, "a size");
        if (p->kind == "cylinder" || p->kind == "cone" || p->kind == "quad")
            return numbers(p->dims, 2, "a size");
        return fail("unknown primitive '%s'", p->kind.c_str());
    }

    // The placement and shape options every primitive takes; false when the word is none.
    bool primitive_option(const std::string& option, primitive_t* p, bool* taken)
    {
        *taken = true;
        // The return value and the taken flag tell different things. False means that a known
        // option had a bad value and the error is set; true with taken cleared means that the word
        // is not one of these, and the caller tries its own options.
        if (option == "at")
            return vec(&p->place.at, "a position");
        if (option == "turn")
            return vec(&p->place.turn, "an angle");
        if (option == "map")
            return numbers(p->map.data(), 2, "a texture repeat");
        if (option == "sides") {
            int64_t n;
            if (!integer(&n, 3, MAX_SIDES, "a side count"))
                return false;
            p->sides = unsigned(n);
            return true;
        }
        *taken = false;
        return true;
    }

    // Passes the sizes on by kind: a cylinder or cone takes radius and then length or height, a
    // quad its x and z extents. The side count is accepted for each primitive but only used by the
    // cylinder and the cone.
    void build(const primitive_t& p, piece_t* piece)
    {
        if (p.kind == "box" || p.kind == "inbox")
            add_box(piece, {p.dims[0], p.dims[1], p.dims[2]}, p.kind == "inbox", p.place, p.map);
        else if (p.kind == "cylinder")
            add_cylinder(piece, p.dims[0], p.dims[1], p.sides, p.place, p.map);
        else if (p.kind == "cone")
            add_cone(piece, p.dims[0], p.dims[1], p.sides, p.place, p.map);
        else
            add_quad(piece, p.dims[0], p.dims[1], p.place, p.map);
    }

    bool piece()
    {
        if (m.parts.empty())
            return fail("a piece outside a part");
        primitive_t p;
        piece_t piece;
        // White with full bytes is the default for both colours, and both are written to each
        // vertex; the colours2 flag is set only when the source gives a second one.
        uint32_t colour = 0xFFFFFFFFu, colour2 = 0xFFFFFFFFu;
        if (!primitive_sizes(&p))
            return false;
        while (more()) {
            std::string option;
            bool taken;
            if (!word(&option, "an option") || !primitive_option(option, &p, &taken))
                return false;
            if (taken)
                continue;
            if (option == "slot") {
                int64_t n;
                if (m.slots == 0)
                    return fail("a material slot on a model without slots");
                // With 4 slots the highest number allowed is 3. A model without slots was refused
                // just above, which keeps the upper bound from becoming -1.
                if (!integer(&n, 0, int64_t(m.slots) - 1, "a material slot"))
                    return false;
                piece.slot = uint32_t(n);
            } else if (option == "color") {
                if (!read_colour(&colour))
                    return false;
            } else if (option == "color2") {
                if (!read_colour(&colour2))
                    return false;
                piece.colours2 = true;
            } else if (option == "bone") {
                std::string bone;
                if (!name(&bone, "bone name"))
                    return false;
                // The piece stores the bone's position in the list, so the bone statement must
                // come before the piece.
                piece.bone = find(m.bones, bone);
                if (piece.bone < 0)
                    return fail("unknown bone '%s'", bone.c_str());
            } else if (option == "tangents") {
                piece.tangents = true;
            } else {
                return fail("unknown piece option '%s'", option.c_str());
            }
        }
        // Built only after the whole line has been read, because the options may come in any order
        // and the placement, repeat and side count must be final.
        build(p, &piece);
        // The primitives wind counter-clockwise seen from the side they face, as the physics
        // takes a collision mesh. A model's pieces are wound the other way: the renderer's
        // front faces are clockwise, and the map's collision turns a "coll" piece over.
        for (size_t i = 0; i + 2 < piece.indices.size(); i += 3)
            std::swap(piece.indices[i + 1], piece.indices[i + 2]);
        // The primitives know nothing of colour, so it is filled in here once the vertices exist,
        // the same for the whole piece.
        for (vertex_t& v : piece.vertices) {
            v.colour = colour;
            v.colour2 = colour2;
        }
        m.parts.back().pieces.push_back(piece);
        return true;
    }

    bool locator()
    {
        if (m.parts.empty())
            return fail("a locator outside a part");
        locator_t locator;
        if (!name(&locator.name, "locator name"))
            return false;
        // Locators are stored by part, but their names must be unique across the whole model, so
        // the search covers each part and not just the current one.
        for (const part_t& part : m.parts)
            if (find(part.locators, locator.name) >= 0)
                return fail("the locator '%s' is named twice", locator.name.c_str());
        vec3f turn = {};
        while (more()) {
            std::string option;
            if (!word(&option, "an option"))
                return false;
            if (option == "at") {
                if (!numbers(locator.position.data(), 3, "a position"))
                    return false;
            } else if (option == "turn") {
                if (!vec(&turn, "an angle"))
                    return false;
            } else if (option == "hookup") {
                if (!quoted(&locator.hookup, "a hookup name"))
                    return false;
            } else {
                return fail("unknown locator option '%s'", option.c_str());
            }
        }
        locator.orientation = turn_to_quat(turn);
        m.parts.back().locators.push_back(locator);
        return true;
    }

    bool bone()
    {
        bone_t bone;
        if (!name(&bone.name, "bone name"))
            return false;
        if (find(m.bones, bone.name) >= 0)
            return fail("the bone '%s' is named twice", bone.name.c_str());
        // Tested before the new bone is added, so 255 bones are accepted, with positions 0 to 254.
        if (m.bones.size() == 255)
            return fail("more than 255 bones");
        vec3f turn = {};
        while (more()) {
            std::string option;
            if (!word(&option, "an option"))
                return false;
            if (option == "parent") {
                std::string parent;
                if (!name(&parent, "bone name"))
                    return false;
                // The bone itself is not in the list yet, so it cannot name itself or a later
                // bone. A parent's position is therefore lower than its child's, and no cycle can
                // form.
                bone.parent = find(m.bones, parent);
                if (bone.parent < 0)
                    return fail("unknown parent bone '%s' (parents come first)", parent.c_str());
            } else if (option == "at") {
                if (!vec(&bone.position, "a position"))
                    return false;
            } else if (option == "turn") {
                if (!vec(&turn, "an angle"))
                    return false;
            } else {
                return fail("unknown bone option '%s'", option.c_str());
            }
        }
        bone.orientation = turn_to_quat(turn);
        m.bones.push_back(bone);
        return true;
    }

    // An animation as the source gives it: keys with the poses named in them.
    struct key_source_t {
        float duration = 0;
        // Tell a key that gives a move or spin from one that leaves it at the default.
        // finish_anim() needs this to decide whether the animation has root motion at all.
        bool moves = false, spins = false;
        vec3f move = {};
        quatf spin = {1, 0, 0, 0};
        std::vector<std::pair<int, pose_t>> poses;
    };
    // Held apart from the model until finish(), because the bones an animation needs are known
    // only when all its keys have been read. The length stays -1 when the source gives none, and
    // the line is kept for errors found at the end.
    struct anim_source_t {
        std::string name;
        float length = -1;
        unsigned line = 0;
        std::vector<key_source_t> keys;
    };

    bool anim()
    {
        anim_source_t anim;
        anim.line = m_line;
        if (!name(&anim.name, "animation name"))
            return false;
        // Looks through the parser's own list, as the model's animations stay empty until
        // finish().
        for (const anim_source_t& other : m_anims)
            if (other.name == anim.name)
                return fail("the animation '%s' is named twice", anim.name.c_str());
        if (more()) {
            std::string option;
            if (!word(&option, "length") || option != "length")
                return fail("'length' expected, found '%s'", option.c_str());
            if (!number(&anim.length, "a length"))
                return false;
            if (anim.length < 0)
                return fail("the length of an animation is below 0");
        }
        m_anims.push_back(anim);
        return true;
    }

    bool key()
    {
        if (m_anims.empty())
            return fail("a key outside an animation");
        key_source_t key;
        if (!number(&key.duration, "a duration"))
            return false;
        // Written as a negated comparison so that a duration that is not a number fails as well; a
        // plain "less than" would let it through.
        if (!(key.duration >= model_format::ANIM_MIN_DURATION))
            return fail("a key lasts at least %g seconds", double(model_format::ANIM_MIN_DURATION));
        while (more()) {
            std::string option;
            if (!word(&option, "an option"))
                return false;
            if (option == "move") {
                if (!vec(&key.move, "a translation"))
                    return false;
                key.moves = true;
            } else if (option == "spin") {
                vec3f turn;
                if (!vec(&turn, "an angle"))
                    return false;
                key.spin = turn_to_quat(turn);
                key.spins = true;
            } else {
                return fail("unknown key option '%s'", option.c_str());
            }
        }
        // Checked before adding, so an animation can hold exactly 65535 keys.
        if (m_anims.back().keys.size() == 65535)
            return fail("more than 65535 keys");
        m_anims.back().keys.push_back(key);
        return true;
    }

    // Adds one bone's pose to the last key of the last animation. The bone must already be
    // declared and may appear once per key.
    bool pose()
    {
        if (m_anims.empty() || m_anims.back().keys.empty())
            return fail("a pose outside a key");
        std::string bone;
        if (!name(&bone, "bone name"))
            return false;
        const int index = find(m.bones, bone);
        if (index < 0)
            return fail("unknown bone '%s'", bone.c_str());
        key_source_t& key = m_anims.back().keys.back();
        for (const auto& [other, unused] : key.poses)
            if (other == index)
                return fail("the bone '%s' is posed twice in one key", bone.c_str());
        // Starts from the rest pose, so a pose that gives only a turn keeps the bone's rest
        // translation and scale.
        pose_t pose = rest_pose(m, m.bones[size_t(index)]);
        while (more()) {
            std::string option;
            if (!word(&option, "an option"))
                return false;
            if (option == "at") {
                if (!vec(&pose.translation, "a translation"))
                    return false;
            } else if (option == "turn") {
                vec3f turn;
                if (!vec(&turn, "an angle"))
                    return false;
                pose.rotation = turn_to_quat(turn);
            } else if (option == "scale") {
                if (!vec(&pose.scale, "a scale"))
                    return false;
            } else {
                return fail("unknown pose option '%s'", option.c_str());
            }
        }
        key.poses.emplace_back(index, pose);
        return true;
    }

    bool shape()
    {
        shape_t shape;
        // Collects the placement for each kind of shape, not just meshes, so that all of them
        // share primitive_option(). Its kind and sizes are filled in only for a mesh.
        primitive_t mesh;
        std::string kind;
        if (!word(&kind, "a shape"))
            return false;
        if (kind == "box") {
            shape.kind = SHAPE_BOX;
            if (!vec(&shape.size, "a size"))
                return false;
        } else if (kind == "sphere") {
            shape.kind = SHAPE_SPHERE;
            if (!number(&shape.radius, "a radius"))
                return false;
        } else if (kind == "capsule") {
            shape.kind = SHAPE_CAPSULE;
            if (!number(&shape.radius, "a radius") || !number(&shape.length, "a length"))
                return false;
        } else if (kind == "plane") {
            shape.kind = SHAPE_PLANE;
            if (!numbers(shape.plane.data(), 4, "a plane value"))
                return false;
        } else if (kind == "mesh") {
            shape.kind = SHAPE_MESH;
            if (!primitive_sizes(&mesh))
                return false;
        } else {
            return fail("unknown shape '%s'", kind.c_str());
        }
        while (more()) {
            std::string option;
            bool taken;
            if (!word(&option, "an option") || !primitive_option(option, &mesh, &taken))
                return false;
            if (taken) {
                // The plane's four numbers describe it in full, so any of the shared primitive
                // options is refused here, including a texture repeat or side count.
                if (shape.kind == SHAPE_PLANE)
                    return fail("a plane takes no placement");
                continue;
            }
            int64_t n;
            if (option == "slot") {
                if (!integer(&n, 0, 255, "a collision slot"))
                    return false;
                shape.slot = uint32_t(n);
            } else if (option == "user") {
                if (!integer(&n, 0, 0xFFFFFFFF, "a user value"))
                    return false;
                shape.user = uint32_t(n);
            } else if (option == "in") {
                // Takes all the remaining words as variant names, so this option has to come last
                // on the line: a "slot" after it would be read as a variant called "slot". The
                // names are checked in finish(), as variants may be declared later.
                while (more()) {
                    std::string variant;
                    if (!name(&variant, "variant name"))
                        return false;
                    shape.variants.push_back(variant);
                }
            } else {
                return fail("unknown shape option '%s'", option.c_str());
            }
        }
        // For a mesh the builder has already worked the placement into the vertices, so the
        // shape's own position and orientation are left alone; setting them too would move it
        // twice. The triangles keep the primitives' counter-clockwise order, without the swap that
        // piece() makes. Only positions and indices are kept. The other kinds store the placement
        // in the shape.
        if (shape.kind == SHAPE_MESH) {
            piece_t piece;
            build(mesh, &piece);
            mesh_t out;
            for (const vertex_t& v : piece.vertices)
                out.vertices.push_back(v.position);
            out.indices = piece.indices;
            shape.mesh = int(m.meshes.size());
            m.meshes.push_back(out);
        } else {
            shape.position = mesh.place.at;
            shape.orientation = turn_to_quat(mesh.place.turn);
        }
        m.shapes.push_back(shape);
        m_shape_lines.push_back(m_line);
        return true;
    }

    // Turns the keys into a full table: a channel for each bone posed in at least one key, and in
    // each key a pose for every channel. If key 0 poses bone 3 and key 1 poses bones 3 and 5, the
    // channels are 3, 5 and there are four poses, with bone 5 at rest in key 0.
    bool finish_anim(const anim_source_t& source)
    {
        // Reading is over by now, so the line is set back to that of the anim statement for the
        // error below.
        m_line = source.line;
        if (source.keys.empty())
            return fail("the animation '%s' has no key", source.name.c_str());
        anim_t anim;
        anim.name = source.name;
        anim.length = source.length;
        bool moves = false, spins = false;
        // A first pass over all keys is needed, as the channel list and the two flags must be
        // complete before the first key is written. Channels keep the order in which bones first
        // appear.
        for (const key_source_t& key : source.keys) {
            for (const auto& [bone, unused] : key.poses)
                if (std::find(anim.channels.begin(), anim.channels.end(), bone) == anim.channels.end())
                    anim.channels.push_back(bone);
            moves = moves || key.moves;
            spins = spins || key.spins;
        }
        for (const key_source_t& key : source.keys) {
            anim.durations.push_back(key.duration);
            for (int bone : anim.channels) {
                // A bone this key does not pose returns to rest; it does not hold its pose from
                // the key before. Poses are stored key by key, so the one for key k and channel c
                // is at k * channels + c.
                pose_t pose = rest_pose(m, m.bones[size_t(bone)]);
                for (const auto& [posed, given] : key.poses)
                    if (posed == bone)
                        pose = given;
                anim.keys.push_back(pose);
            }
            // The root lists are either empty or hold one entry per key. Once any key moves, those
            // without a move add a zero translation, and likewise keys without a spin add the
            // identity rotation.
            if (moves)
                anim.root_translations.push_back(key.move);
            if (spins)
                anim.root_rotations.push_back(key.spin);
        }
        m.anims.push_back(anim);
        return true;
    }

    // Makes the checks that need the whole source: there is a look and a variant, and the names of
    // hidden parts and of the shapes' variants exist. The animations are built last.
    bool finish()
    {
        if (m.looks.empty())
            return fail("the model names no look");
        if (m.variants.empty())
            return fail("the model names no variant");
        for (size_t v = 0; v < m.variants.size(); ++v)
            for (const std::string& part : m.variants[v].hidden)
                if (find(m.parts, part) < 0) {
                    m_line = m_variant_lines[v];
                    return fail("the variant '%s' hides the unknown part '%s'", m.variants[v].name.c_str(), part.c_str());
                }
        for (size_t s = 0; s < m.shapes.size(); ++s)
            for (const std::string& variant : m.shapes[s].variants)
                if (find(m.variants, variant) < 0) {
                    m_line = m_shape_lines[s];
                    return fail("the shape names the unknown variant '%s'", variant.c_str());
                }
        for (const anim_source_t& anim : m_anims)
            if (!finish_anim(anim))
                return false;
        return true;
    }

    // The cursor is the only reading position, and each method leaves it after the words it has
    // used. The model is a reference to the caller's, written to directly.
    text_cursor_t c;
    model_t& m;
    source_error_t* m_error;
    unsigned m_line = 0;
    bool m_slots_given = false;
    // One entry per variant, and below one per shape, pushed together with it. finish() uses the
    // same index for both lists, so nothing may be added to one alone.
    std::vector<unsigned> m_variant_lines;
    std::vector<unsigned> m_shape_lines;
    std::vector<anim_source_t> m_anims;
};

}  // namespace

// Clears the model first, so nothing from an earlier parse is left in it. On failure it returns
// false with the error filled in, and the model holds whatever was read up to that point, so
// callers should use it only after true. The error is not written on success.
bool parse_model_source(const char* text, size_t length, model_t* model, source_error_t* error)
{
    *model = model_t();
    return parser_t(text, length, model, error).run();
}

}  // namespace morva::modelc
