// bitmap fonts: the scanner and the parser of .font text
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "mvcore/messages.h"
#include "mvcore/strings/text_cursor.h"
#include "mvshared/render/material.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/ui/font/font.h"

namespace morva {

namespace {

// Turns .font text into glyph, kerning and material entries of a font_t. The scanner cuts the text
// into tokens and the parser, always one token ahead, checks their order and writes straight into
// the font: parameter lines first, then at least one character line, then kerning lines. Text the
// scanner cannot read is reported and skipped, while a token out of place ends the parse with
// false. What was stored before a failure stays in the font, so the caller has to release it.
enum font_token_t {
    FT_END,
    FT_KERN,
    FT_VERT_SPAN,
    FT_LINE_SPACING,
    FT_IMAGE,
    FT_INT,
    FT_CHAR,
    FT_PATH,
    FT_COMMA,
    FT_COLON,
};

// Longest material path kept, and longest token text shown in messages.
constexpr size_t PATH_MAX_KEPT = 255;
constexpr size_t TOKEN_TEXT = 256;

// '#' counts as part of a path here, but scan treats one at the start of a token as a comment. The
// cast keeps negative char values away from isalnum, where they are undefined.
bool is_path_char(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '/' || c == '#' ||
           c == '$';
}

bool ends_with_mat(const char* text, size_t length)
{
    // The length test comes first so that the comparison cannot start before the text.
    return length >= 4 && strncasecmp(text + length - 4, ".mat", 4) == 0;
}

class font_scanner_t {
public:
    font_scanner_t(const char* text, size_t size) : m_at(text), m_end(text + size) {}

    // The next token; scanner problems are reported and skipped.
    font_token_t next()
    {
        for (;;) {
            const font_token_t token = scan();
            // FT_END with input left means a bad token was skipped, so scanning goes on. Each such
            // scan consumes at least one character, so the loop ends.
            if (token != FT_END || m_at >= m_end)
                return token;
        }
    }

    int line = 1;         // line of the last token
    // Overwritten by later numbers and character codes, so the parser must copy it before it
    // advances.
    long value = 0;       // integer value or character code
    char text[TOKEN_TEXT] = {};

private:
    // One token, or FT_END for a skipped one while input remains.
    font_token_t scan()
    {
        while (m_at < m_end) {
            const char c = *m_at;
            if (c == ' ' || c == '\t' || c == '\r') {
                ++m_at;
            } else if (c == '\n') {
                // Line ends only count lines for messages; the grammar ignores them, so an entry
                // may span several lines.
                ++m_line;
                ++m_at;
            } else if (c == '#') {
                while (m_at < m_end && *m_at != '\n')
                    ++m_at;
                if (m_at < m_end) {
                    ++m_line;
                    ++m_at;
                }
            } else {
                break;
            }
        }
        line = m_line;
        text[0] = 0;
        if (m_at >= m_end)
            return FT_END;
        const char* start = m_at;
        const char c = *m_at;
        if (c == ',' || c == ':') {
            ++m_at;
            text_copy(text, start, 1);
            return c == ',' ? FT_COMMA : FT_COLON;
        }
        const bool signed_digit = (c == '-' || c == '+') && m_at + 1 < m_end && isdigit((unsigned char)m_at[1]);
        if (isdigit((unsigned char)c) || signed_digit) {
            ++m_at;
            // Letters are taken too, so that 0x1F is read whole and 12ab is refused as one token.
            // A path therefore cannot begin with a digit.
            while (m_at < m_end && isalnum((unsigned char)*m_at))
                ++m_at;
            text_copy(text, start, size_t(m_at - start));
            char* stop = nullptr;
            errno = 0;
            // Base 0 follows the C prefixes: 0x10 gives 16 and 010 gives 8.
            value = strtol(text, &stop, 0);
            if (*stop == 0 && errno == 0 && size_t(m_at - start) < TOKEN_TEXT)
                return FT_INT;
            error("[font scan] unknown token : '%s' at line %d", text, line);
            return FT_END;
        }
        if (c == '$' && m_at + 1 < m_end && isdigit((unsigned char)m_at[1])) {
            ++m_at;
            while (m_at < m_end && isdigit((unsigned char)*m_at))
                ++m_at;
            text_copy(text, start, size_t(m_at - start));
            errno = 0;
            value = strtol(text + 1, nullptr, 10);
            // The limit makes the code a valid index into the glyph table: $65 is accepted, $256
            // refused. Codes are always decimal, so $010 is 10.
            if (errno == 0 && value < long(FONT_GLYPHS) && size_t(m_at - start) < TOKEN_TEXT)
                return FT_CHAR;
            error("[font scan] bad character code : '%s' at line %d", text, line);
            return FT_END;
        }
        if (is_path_char(c)) {
            while (m_at < m_end && is_path_char(*m_at))
                ++m_at;
            const size_t length = size_t(m_at - start);
            text_copy(text, start, length);
            static const struct {
                const char* word;
                font_token_t token;
            } keywords[] = {{"kern", FT_KERN},
                            {"vert_span", FT_VERT_SPAN},
                            {"line_spacing", FT_LINE_SPACING},
                            {"image", FT_IMAGE}};
            // The whole word must match, in either case: KERN is a keyword, kerning is not.
            // Keywords are tried before paths.
            for (const auto& k : keywords)
                if (length == strlen(k.word) && strncasecmp(start, k.word, length) == 0)
                    return k.token;
            if (ends_with_mat(start, length)) {
                if (length > PATH_MAX_KEPT)
                    text[PATH_MAX_KEPT] = 0;
                return FT_PATH;
            }
            error("[font scan] unknown token : '%s' at line %d", text, line);
            return FT_END;
        }
        ++m_at;
        text_copy(text, start, 1);
        error("[font scan] unknown token : '%s' at line %d", text, line);
        return FT_END;
    }

    const char* m_at;
    const char* m_end;
    int m_line = 1;
};

// m_token is the token under consideration, and the scanner's text, value and line describe it
// until the next advance.
class font_parser_t {
public:
    font_parser_t(const char* text, size_t size, const char* path, font_t* font)
        : m_scan(text, size), m_path(path), m_font(font)
    {
        advance();
    }

    bool parse()
    {
        while (m_token == FT_VERT_SPAN || m_token == FT_LINE_SPACING || m_token == FT_IMAGE)
            if (!parameter_line())
                return false;
        // A font needs at least one character line, so an empty file is a syntax error.
        if (m_token != FT_CHAR)
            return syntax_error();
        while (m_token == FT_CHAR)
            if (!character_line())
                return false;
        while (m_token == FT_KERN)
            if (!kerning_line())
                return false;
        return m_token == FT_END || syntax_error();
    }

private:
    void advance() { m_token = m_scan.next(); }

    // Returns false in every case, so that callers can report and fail in one statement.
    bool syntax_error() { return report("syntax error"); }

    bool report(const char* what)
    {
        error("[font parse] '%s' %s - token [%s] at line %d", m_path, what,
              m_token == FT_END ? "end of file" : m_scan.text, m_scan.line);
        return false;
    }

    bool expect(font_token_t token)
    {
        if (m_token != token)
            return syntax_error();
        advance();
        return true;
    }

    bool integer(long* out)
    {
        if (m_token != FT_INT)
            return syntax_error();
        *out = m_scan.value;
        advance();
        return true;
    }

    bool parameter_line()
    {
        // Kept because advance replaces m_token, and the keyword decides below what follows the
        // colon.
        const font_token_t keyword = m_token;
        advance();
        if (!expect(FT_COLON))
            return false;
        if (keyword == FT_IMAGE) {
            if (m_token != FT_PATH)
                return syntax_error();
            add_material(m_scan.text);
            advance();
            return true;
        }
        long value = 0;
        if (!integer(&value))
            return false;
        (keyword == FT_VERT_SPAN ? m_font->vert_span : m_font->line_spacing) = uint8_t(value);
        return true;
    }

    void add_material(const char* material_path)
    {
        if (m_font->material_count >= FONT_MATERIALS) {
            // The result is ignored on purpose: a surplus image is reported but does not end the
            // parse.
            report("too many images, the line is refused");
            return;
        }
        c_item_t* item = mm_obtain(MM_FIND | MM_KEEP_REF, string(material_path), &material_u::unit_descriptor, 0);
        // A material that cannot be had takes no slot, so the images after it get an index one
        // lower than their place in the file.
        if (!item) {
            error("[font parse] '%s' can not obtain material '%s' at line %d", m_path, material_path, m_scan.line);
            return;
        }
        m_font->materials[m_font->material_count++] = item;
    }

    bool character_line()
    {
        const unsigned code = unsigned(m_scan.value);
        advance();
        // In file order: x, y, width, height, x offset, y offset, advance, each preceded by a
        // comma.
        long v[7];
        for (long& value : v)
            if (!expect(FT_COMMA) || !integer(&value))
                return false;
        font_glyph_t& glyph = m_font->glyphs[code];
        glyph.width = uint16_t(v[2]);
        glyph.height = uint16_t(v[3]);
        glyph.x_offset = int16_t(v[4]);
        glyph.y_offset = int16_t(v[5]);
        glyph.advance = int16_t(v[6]);
        // Texels until the material's size turns them into texture coordinates.
        glyph.left = float(v[0]);
        glyph.top = float(v[1]);
        // The file gives a corner and a size. For $65, 16, 32, 8, 12, 0, 2, 9 the rectangle runs
        // from 16 to 24 across and from 32 to 44 down.
        glyph.right = float(v[0] + glyph.width);
        glyph.bottom = float(v[1] + glyph.height);
        return true;
    }

    bool kerning_line()
    {
        // Saved now, because by the time of the messages below the scanner stands on the token
        // after this entry.
        const int line = m_scan.line;
        advance();
        if (!expect(FT_COLON))
            return false;
        if (m_token != FT_CHAR)
            return syntax_error();
        const unsigned first = unsigned(m_scan.value);
        advance();
        if (!expect(FT_COMMA))
            return false;
        if (m_token != FT_CHAR)
            return syntax_error();
        const unsigned second = unsigned(m_scan.value);
        advance();
        if (!expect(FT_COMMA))
            return false;
        long amount = 0;
        if (!integer(&amount))
            return false;
        font_glyph_t& glyph = m_font->glyphs[first];
        const int count = int(m_font->kern_count);
        // A character's pairs must be adjacent, as the glyph keeps only a first and a last index.
        // If 65 has pairs 0 and 1 and 66 has pair 2, another pair for 65 finds last_kern 1 instead
        // of 2 and is refused. Parsing continues without it.
        if (glyph.first_kern != FONT_NO_KERN && glyph.last_kern != count - 1) {
            error("[font parse] line %d : kerning info in mixed order", line);
            return true;
        }
        if (m_font->kern_count >= FONT_KERN_PAIRS) {
            error("[font parse] '%s' %s - token [%s] at line %d", m_path, "kerning table too small", "kern", line);
            return true;
        }
        m_font->kerns[count] = {uint8_t(second), int8_t(amount)};
        // Only the first pair sets the start; each further one just moves last_kern. The table
        // limit of 1024 keeps both within int16_t.
        if (glyph.first_kern == FONT_NO_KERN)
            glyph.first_kern = int16_t(count);
        glyph.last_kern = int16_t(count);
        ++m_font->kern_count;
        return true;
    }

    font_scanner_t m_scan;
    const char* m_path;
    font_t* m_font;
    font_token_t m_token = FT_END;
};

}  // namespace

bool font_parse(const char* text, size_t size, const char* path, font_t* font)
{
    // The constructor already reads the first token, so scanner messages can appear before parse
    // is called.
    font_parser_t parser(text, size, path, font);
    return parser.parse();
}

}  // namespace morva
