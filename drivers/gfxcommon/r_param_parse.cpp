// shader parameter info: the "#var" lines of a compiled shader program read into a table of bindings
#include "drivers/gfxcommon/r_param.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_api/c_item.h"
#include "mvcore/messages.h"
#include "mvcore/strings/text_cursor.h"
#include "mvshared/resource/resource_unit.h"

namespace morva {

namespace {

// Turns the "#var" lines of a shader text into entries of an r_param_info_t. r_param_parse_data
// locks a loaded item and hands its bytes to r_param_parse_text, which runs a param_parser_t over
// them. The parser pulls tokens one at a time from param_scanner_t, which passes over every line
// that does not begin with "#var", and always holds one token of lookahead. Each variable is read
// whole by variable() and binding() before enter() adds it to the table, so a syntax error never
// leaves half a variable behind.
enum param_token_t {
    P_END,
    P_TYPE,        // value: the parameter type
    P_CONSTANT,    // "c" before a bracketed register
    P_GLOBAL,      // combiner constant shared by all stages
    P_STAGE,       // combiner constant of one stage
    P_ATTRIBUTE,   // value: the first attribute slot of its kind
    P_TEXUNIT,
    P_VARYING,
    P_OUTPUT,
    P_NULL,
    P_NULL_ATOM,
    P_NUMBER,      // value: the number
    P_SEMANTICS,
    P_IDENT,
    P_COLON,
    P_COMMA,
    P_OPEN,
    P_CLOSE,
};

// 63 characters and the terminator, so a full-length name fits in one token.
constexpr unsigned TOKEN_TEXT_SIZE = R_PARAM_NAME_TEXT + 1;

// Copies text, cut to fit size bytes with its terminator.
void copy_cut(char* out, size_t size, const char* text)
{
    // The size must be at least 1, as the terminator is always written. With size 32 a text of 40
    // characters keeps its first 31.
    size_t n = strlen(text);
    if (n >= size)
        n = size - 1;
    memcpy(out, text, n);
    out[n] = 0;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One candidate match at the scan position: its length (trailing context included, as
// the longest-match rule counts it), how much of it is consumed, its token and value.
struct match_t {
    // Where length exceeds consumed, the rest was only looked at and is scanned again as the
    // following tokens.
    size_t length = 0;
    size_t consumed = 0;
    param_token_t token = P_END;
    int32_t value = 0;
    bool skip = false;
};

// Splits the variable lines into tokens and passes over everything else.
class param_scanner_t {
public:
    // The text is read in place and bounded by m_end, so it needs no terminator but has to outlive
    // the scanner.
    param_scanner_t(const char* text, size_t length) : m_at(text), m_end(text + length) {}

    // Loads the next token into token, value, text and line. Line ends produce no token, so the
    // grammar sees one continuous run of variables and must recognise the end of each by its form
    // alone.
    void next()
    {
        for (;;) {
            if (!m_in_variable && !find_variable()) {
                text_copy(text, m_at, 0);
                token = P_END;
                return;
            }
            while (m_at < m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\r'))
                ++m_at;
            if (m_at >= m_end) {
                // Leaving the variable line sends the loop back to find_variable, which fails at
                // the end of the text and yields P_END in one place.
                m_in_variable = false;
                continue;
            }
            if (*m_at == '\n') {
                ++line;
                ++m_at;
                m_in_variable = false;
                // Lets a "#var" directly on the following line be found.
                m_line_start = true;
                continue;
            }
            match_t best = best_match();
            if (best.length == 0) {
                ++m_at;  // outside the language: ignored
                continue;
            }
            // Only the consumed part is kept: for "c[12]" the text is "c", and the bracket, number
            // and bracket follow as their own tokens.
            text_copy(text, m_at, best.length > best.consumed ? best.consumed : best.length);
            // Base 0 lets strtol pick the base from the prefix, so "010" reads as 8.
            if (best.token == P_NUMBER)
                value = static_cast<int32_t>(strtol(text, nullptr, 0));
            else
                value = best.value;
            m_at += best.consumed;
            // A skipped match has moved the position but is not handed to the parser.
            if (best.skip)
                continue;
            token = best.token;
            return;
        }
    }

    param_token_t token = P_END;
    int32_t value = 0;
    unsigned line = 1;
    char text[TOKEN_TEXT_SIZE] = {};

private:
    // Outside a variable line: everything up to a line that begins with "#var".
    bool find_variable()
    {
        while (m_at < m_end) {
            // "#var" counts only as the first four characters of a line; after a space or any
            // other character it is ordinary text. The start of the text counts as a line start.
            if (m_line_start && m_end - m_at >= 4 && memcmp(m_at, "#var", 4) == 0) {
                m_at += 4;
                m_in_variable = true;
                m_line_start = false;
                return true;
            }
            m_line_start = *m_at == '\n';
            if (m_line_start)
                ++line;
            ++m_at;
        }
        return false;
    }

    size_t left() const { return size_t(m_end - m_at); }
    bool has(size_t at, const char* word) const
    {
        const size_t n = strlen(word);
        return left() >= at + n && memcmp(m_at + at, word, n) == 0;
    }
    // Number of decimal digits from the offset on; 0 when there are none or the offset lies past
    // the end.
    size_t digits(size_t at) const
    {
        size_t n = 0;
        while (at + n < left() && is_digit(m_at[at + n]))
            ++n;
        return n;
    }
    // Gives 0 past the end, which matches no character tested below, so the rules can look ahead
    // without checking bounds themselves.
    char at(size_t i) const { return i < left() ? m_at[i] : 0; }

    // Considers a keyword of the given lengths; a longer one replaces the best so far, an
    // equal one does not (earlier rules win ties).
    static void offer(match_t* best, size_t length, size_t consumed, param_token_t token, int32_t value,
                      bool skip = false)
    {
        if (length > best->length) {
            best->length = length;
            best->consumed = consumed;
            best->token = token;
            best->value = value;
            best->skip = skip;
        }
    }

    // Tries every rule at the current position and keeps the longest match. The order of the rules
    // matters: "float4" is also an identifier of 6 characters, and it becomes a type only because
    // that rule is offered first. "halfAngle" goes the other way, as 9 characters of identifier
    // beat the 4 of "half". A length of 0 means that nothing matched.
    match_t best_match() const
    {
        match_t best;
        for (const char* base : {"float", "half", "fixed"}) {
            if (!has(0, base))
                continue;
            const size_t n = strlen(base);
            // The three base words share the same parameter types, so the precision is not kept.
            // For a digit the type is its distance from '1': "half3" gives 2, R_PARAM_FLOAT3.
            if (has(n, "4x4"))
                offer(&best, n + 3, n + 3, P_TYPE, R_PARAM_FLOAT4X4);
            else if (at(n) >= '2' && at(n) <= '4')
                offer(&best, n + 1, n + 1, P_TYPE, at(n) - '1');
            else
                offer(&best, n, n, P_TYPE, R_PARAM_FLOAT1);
        }
        // The order must follow the enum from R_PARAM_SAMPLER1D on, since the position is added to
        // it: samplerCUBE is 7 + 3 = 10.
        static const char* const samplers[] = {"sampler1D", "sampler2D", "sampler3D", "samplerCUBE", "samplerRECT"};
        for (int i = 0; i < 5; ++i)
            if (has(0, samplers[i]))
                offer(&best, strlen(samplers[i]), strlen(samplers[i]), P_TYPE, R_PARAM_SAMPLER1D + i);
        // The match covers the whole "c[12]" but consumes just the "c". Counting the brackets
        // makes it as long as the identifier "c[12]", and the tie goes to this earlier rule.
        if (has(0, "c[")) {
            const size_t d = digits(2);
            if (d && at(2 + d) == ']')
                offer(&best, 3 + d, 1, P_CONSTANT, 0);
        }
        if (has(0, "COMBINER_GLOBAL_CONST") && (at(21) == '0' || at(21) == '1'))
            offer(&best, 22, 21, P_GLOBAL, 0);
        // "COMBINER_STAGE_CONST1[3]" matches with 23 + 1 = 24 characters, of which 20 are
        // consumed; "1", "[", "3" and "]" remain for binding().
        if (has(0, "COMBINER_STAGE_CONST") && (at(20) == '0' || at(20) == '1') && at(21) == '[') {
            const size_t d = digits(22);
            if (d && at(22 + d) == ']')
                offer(&best, 23 + d, 20, P_STAGE, 0);
        }
        // The values are first slots that binding() adds the trailing number to. They keep the
        // kinds apart: position 0, normal 1, colours 2 and 3, texture coordinates 4 to 11, and
        // ATTR from 12 on.
        if (has(0, "POSITION"))
            offer(&best, 8, 8, P_ATTRIBUTE, 0);
        if (has(0, "NORMAL"))
            offer(&best, 6, 6, P_ATTRIBUTE, 1);
        if (has(0, "COLOR") && (at(5) == '0' || at(5) == '1'))
            offer(&best, 6, 5, P_ATTRIBUTE, 2);
        if (has(0, "TEXCOORD") && at(8) >= '0' && at(8) <= '7')
            offer(&best, 9, 8, P_ATTRIBUTE, 4);
        if (has(0, "ATTR") && digits(4))
            offer(&best, 4 + digits(4), 4, P_ATTRIBUTE, 12);
        // The space belongs to the keyword, so "texunit" without a number after it is a plain
        // identifier.
        if (has(0, "texunit ") && digits(8))
            offer(&best, 8 + digits(8), 8, P_TEXUNIT, 0);
        if (has(0, "HPOS") || has(0, "FOGC"))
            offer(&best, 4, 4, P_VARYING, 0);
        if (has(0, "TEX") && is_digit(at(3)))
            offer(&best, 4, 4, P_VARYING, 0);
        if (has(0, "COL") && (at(3) == '0' || at(3) == '1'))
            offer(&best, 4, 4, P_VARYING, 0);
        // Reached by "COL0" too, but the 4 characters of the rule above win there.
        if (has(0, "COL"))
            offer(&best, 3, 3, P_OUTPUT, 0);
        if (has(0, "DEPTH"))
            offer(&best, 5, 5, P_OUTPUT, 0);
        if (has(0, "null"))
            offer(&best, 4, 4, P_NULL, 0);
        if (has(0, "<null atom>"))
            offer(&best, 11, 11, P_NULL_ATOM, 0);
        {
            // The sign is part of the number only if digits follow it; a lone sign matches nothing
            // and is passed over.
            const size_t sign = (at(0) == '+' || at(0) == '-') ? 1 : 0;
            const size_t d = digits(sign);
            if (d)
                offer(&best, sign + d, sign + d, P_NUMBER, 0);
        }
        // The whole semantic, such as "$vin.POSITION", is also a valid identifier of the same
        // length, so this rule has to stay ahead of the identifier rule.
        for (const char* prefix : {"$vin.", "$vout."}) {
            const size_t n = strlen(prefix);
            if (has(0, prefix) && (is_letter(at(n)) || at(n) == '$')) {
                const size_t id = identifier(n);
                offer(&best, n + id, n + id, P_SEMANTICS, 0);
            }
        }
        // Words such as "C12" and "TEXUNIT3" are dropped without a token. They tie with the
        // identifier rule and win by coming first.
        if (at(0) == 'C' && digits(1))
            offer(&best, 1 + digits(1), 1 + digits(1), P_END, 0, true);
        if (has(0, "TEXUNIT") && is_digit(at(7)))
            offer(&best, 8, 8, P_END, 0, true);
        if (is_letter(at(0)) || at(0) == '$') {
            const size_t id = identifier(0);
            offer(&best, id, id, P_IDENT, 0);
        }
        switch (at(0)) {
        case ':': offer(&best, 1, 1, P_COLON, 0); break;
        case ',': offer(&best, 1, 1, P_COMMA, 0); break;
        case '[': offer(&best, 1, 1, P_OPEN, 0); break;
        case ']': offer(&best, 1, 1, P_CLOSE, 0); break;
        default: break;
        }
        return best;
    }

    // Length of an identifier starting at i: its first character, then letters, digits,
    // "_", ".", "$", "[" and "]".
    size_t identifier(size_t i) const
    {
        // The first character is taken unchecked; callers have already tested it for a letter or
        // "$".
        size_t n = 1;
        for (char c = at(i + n); is_letter(c) || is_digit(c) || c == '_' || c == '.' || c == '$' || c == '[' ||
                                 c == ']';
             c = at(i + n))
            ++n;
        return n;
    }

    const char* m_at;
    const char* m_end;
    bool m_in_variable = false;
    bool m_line_start = true;
};

// The defaults describe one constant register at index 0. Combiner constants, "c[n]", named
// resources and "null" rely on the kind set here, since binding() leaves it alone for them.
struct binding_t {
    int32_t kind = R_BIND_CONSTANT;
    int32_t index = 0;
    int32_t count = 1;
    char text[R_PARAM_BINDING_TEXT + 1] = {};
};

// The variable lines: forms with and without semantics, bindings, used flags.
class param_parser_t {
public:
    param_parser_t(const char* source, const char* text, size_t length, r_param_info_t* info)
        : m_source(source), m_scan(text, length), m_info(info)
    {
    }

    // Returns true for a text without any variable line, with nothing added.
    bool parse()
    {
        m_scan.next();
        while (m_scan.token != P_END)
            if (!variable())
                return syntax_error();
        return true;
    }

private:
    // Moves on only when the token matches, so after a failure the offending token is still
    // current for syntax_error. number() keeps to the same rule.
    bool accept(param_token_t token)
    {
        if (m_scan.token != token)
            return false;
        m_scan.next();
        return true;
    }

    bool number(int32_t* out)
    {
        if (m_scan.token != P_NUMBER)
            return false;
        *out = m_scan.value;
        m_scan.next();
        return true;
    }

    bool index(int32_t* out) { return accept(P_OPEN) && number(out) && accept(P_CLOSE); }

    bool name(char* out, size_t size)
    {
        if (m_scan.token != P_IDENT)
            return false;
        // Copied out before next() overwrites the scanner's text.
        char ident[TOKEN_TEXT_SIZE];
        copy_cut(ident, sizeof(ident), m_scan.text);
        m_scan.next();
        // An index written directly against the name is already part of the identifier token. This
        // path serves an index set apart from it, as in "lights [2]", which becomes "lights[2]".
        if (m_scan.token != P_OPEN) {
            copy_cut(out, size, ident);
            return true;
        }
        // Indexed names are formatted in full, then cut like every name.
        char full[TOKEN_TEXT_SIZE + 32];
        int32_t first = 0;
        if (!index(&first))
            return false;
        if (m_scan.token != P_NULL_ATOM) {
            // The buffer holds the longest case: 63 characters of name and two indices of up to 13
            // characters each, plus the terminator, make 90 of its 96 bytes.
            snprintf(full, sizeof(full), "%s[%d]", ident, first);
            copy_cut(out, size, full);
            return true;
        }
        m_scan.next();
        int32_t second = 0;
        if (!index(&second))
            return false;
        snprintf(full, sizeof(full), "%s[%d][%d]", ident, first, second);
        copy_cut(out, size, full);
        return true;
    }

    bool size(int32_t* out) { return accept(P_COMMA) && number(out); }

    // Reads one binding by its first token. Kinds the driver does not store still have to be read,
    // so that the colons after them are found.
    bool binding(binding_t* b)
    {
        const param_token_t token = m_scan.token;
        // Saved because next() replaces the scanner's value. For an attribute it is the first slot
        // of its kind.
        const int32_t base = m_scan.value;
        int32_t n = 0;
        switch (token) {
        case P_TEXUNIT:
            m_scan.next();
            b->kind = R_BIND_TEXUNIT;
            if (!number(&n))
                return false;
            b->index = n;
            return true;
        case P_ATTRIBUTE:
            m_scan.next();
            b->kind = R_BIND_ATTRIBUTE;
            b->index = base;
            // The number is optional: "POSITION" has none and stays at its base, while "TEXCOORD3"
            // gives 4 + 3 = 7.
            if (number(&n))
                b->index = base + n;
            return true;
        case P_GLOBAL:
            m_scan.next();
            if (!number(&n))
                return false;
            b->index = n;
            return true;
        case P_STAGE: {
            m_scan.next();
            int32_t i = 0;
            if (!number(&n) || !index(&i))
                return false;
            // Slots 0 and 1 belong to the two global constants, and each stage takes the next two:
            // constant 1 of stage 3 is 1 + 2 + 6 = 9.
            b->index = n + 2 + 2 * i;
            return true;
        }
        case P_CONSTANT:
            m_scan.next();
            if (!index(&n))
                return false;
            b->index = n;
            // "c[4], 4" covers registers 4 to 7; without the comma the count stays 1.
            if (m_scan.token == P_COMMA && !size(&b->count))
                return false;
            return true;
        case P_VARYING:
            m_scan.next();
            b->kind = R_BIND_VARYING;
            return true;
        case P_OUTPUT:
            m_scan.next();
            b->kind = R_BIND_OUTPUT;
            return true;
        case P_NULL:
            m_scan.next();
            // -1 marks a constant that has no register.
            b->index = -1;
            return true;
        case P_IDENT:
            // A named resource keeps index 0 and is identified by its text, cut to 31 characters.
            copy_cut(b->text, sizeof(b->text), m_scan.text);
            m_scan.next();
            if (m_scan.token == P_COMMA && !size(&b->count))
                return false;
            return true;
        // A size with no register or name before it; the index stays 0.
        case P_COMMA:
            return size(&b->count);
        default:
            return false;
        }
    }

    // The tail ":" number ":" used of the full forms.
    bool tail(int32_t* used)
    {
        // The first number is checked for form and then dropped; only the used flag reaches the
        // caller.
        int32_t parameter = 0;
        return number(&parameter) && accept(P_COLON) && number(used);
    }

    // Reads one variable in one of three forms. With semantics it is "float4 p : $vin.POSITION :
    // ATTR0 : 0 : 1", without them "float4x4 m : : c[0], 4 : 1 : 1", and the short form is "float4
    // p : c[5]" with or without the two numbers. In the first two, the binding may be empty, which
    // shows as two colons in a row and enters nothing.
    bool variable()
    {
        if (m_scan.token != P_TYPE)
            return false;
        const int32_t type = m_scan.value;
        m_scan.next();
        char var_name[TOKEN_TEXT_SIZE];
        if (!name(var_name, sizeof(var_name)) || !accept(P_COLON))
            return false;
        binding_t b;
        int32_t used = 0;
        if (accept(P_SEMANTICS)) {
            if (!accept(P_COLON))
                return false;
            if (accept(P_COLON)) {  // no binding
                if (!tail(&used))
                    return false;
                if (used)
                    warning("[r_param_parse] used, but unbound parameter (%s)", var_name);
                return true;
            }
            if (!binding(&b) || !accept(P_COLON) || !tail(&used))
                return false;
        } else if (accept(P_COLON)) {
            if (accept(P_COLON)) {
                if (!tail(&used))
                    return false;
                warning("[r_param_parse] unused binding (%s)", var_name);
                return true;
            }
            if (!binding(&b) || !accept(P_COLON) || !tail(&used))
                return false;
        } else {
            if (!binding(&b))
                return false;
            // With no line-end token, a colon here is the only sign that the two numbers follow;
            // otherwise the current token already starts the next variable.
            if (accept(P_COLON)) {
                if (!tail(&used))
                    return false;
            } else {
                used = 1;  // the short form always enters its binding
            }
        }
        // Relies on the order of the binding kinds: texture units, constants and attributes come
        // before varyings and outputs.
        if (used && b.kind <= R_BIND_ATTRIBUTE)
            enter(type, var_name, b);
        return true;
    }

    // Adds the binding to the entry of that name, creating the entry at its first appearance. A
    // name that occurs again with the same type and count gains a further binding instead of a
    // second entry.
    void enter(int32_t type, const char* var_name, const binding_t& b)
    {
        r_param_entry_t* entry = nullptr;
        for (r_param_entry_t& e : m_info->entries)
            if (strcmp(e.name.c_str(), var_name) == 0) {
                entry = &e;
                break;
            }
        // A conflict is reported and this binding left out, but it is no syntax error: parsing
        // goes on.
        if (entry && (entry->type != type || entry->count != b.count)) {
            error("[param parse] %s : %s with ambiguous types!", m_source, var_name);
            return;
        }
        if (!entry) {
            if (!m_info->entries.resize(m_info->entries.count() + 1))
                return;
            // Taken after the resize, which may move the entries.
            entry = &m_info->entries.last();
            entry->type = type;
            entry->count = b.count;
            entry->name = var_name;
            entry->kind = b.kind;
        }
        if (!entry->bindings.resize(entry->bindings.count() + 1))
            return;
        r_param_binding_t& binding = entry->bindings.last();
        binding.index = b.index;
        binding.text = b.text;
        binding.text_length = static_cast<uint32_t>(strlen(b.text));
    }

    bool syntax_error()
    {
        // The token is the one the failing rule stopped at. When a variable breaks off early, that
        // is the first token of a later one, and the line is that token's line.
        error("[param parse] %s in (%s) at line %u - token [%s]", "syntax error", m_source, m_scan.line, m_scan.text);
        return false;
    }

    const char* m_source;
    param_scanner_t m_scan;
    r_param_info_t* m_info;
};

}  // namespace

// Compares case-sensitively, one entry after the other. Parsed names are cut to 63 characters, so
// a longer name finds nothing.
unsigned r_param_info_t::get_address(const string& name) const
{
    for (unsigned i = 0; i < entries.count(); ++i)
        if (strcmp(entries[i].name.c_str(), name.c_str()) == 0)
            return i;
    return ~0u;
}

bool r_param_parse_text(const char* name, const char* text, size_t length, r_param_info_t* info)
{
    // Entries are appended to what info already holds; a caller that wants only this text's
    // parameters passes an empty one.
    if (!text || !info)
        return false;
    param_parser_t parser(name, text, length, info);
    return parser.parse();
}

bool r_param_parse_data(c_item_t* item, r_param_info_t* info)
{
    if (!item || !info)
        return false;
    // Data not in memory yet is loaded through the item's unit; an item without a unit cannot be
    // loaded and fails here.
    if (!item->has(CI_MEM_VALID) && (!item->unit || !item->unit->load_memory()))
        return false;
    if (!item->data)
        return false;
    // The scanner reads the item's data in place, so the lock is held for the whole parse and
    // released whether it succeeds or not.
    item->lock();
    const bool parsed =
        r_param_parse_text(item->get_name(), static_cast<const char*>(item->data), item->data_size, info);
    item->unlock();
    return parsed;
}

}  // namespace morva
