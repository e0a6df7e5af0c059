// argument splitting: a text cut into at most 128 words with quotes, escapes and cvar expansion
#include "mvshared/text/arg.h"

#include <cctype>
#include <cstring>

#include "host_api/host_api_binder.h"
#include "mvshared/cvar/cvar.h"

namespace morva {

namespace {

enum split_state_t { BETWEEN_WORDS, IN_WORD, IN_QUOTE };

// The cursor over the input and the output buffer of one split.
struct splitter_t {
    const char* text;
    unsigned length;
    unsigned at = 0;
    char* out;
    unsigned pos = 0;

    bool more() const { return at < length; }
    bool put(char c)
    {
        out[pos++] = c;
        return pos < ARG_BUFFER_SIZE;
    }
};

bool is_name_char(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// After a '$': reads the name (braced or plain, at most 31 characters) and copies the
// cvar's text. False when the text does not fit.
bool expand_variable(splitter_t& s)
{
    char name[ARG_NAME_MAX + 1];
    unsigned n = 0;
    if (s.more() && s.text[s.at] == '{') {
        unsigned start = s.at + 1;
        unsigned end = start;
        while (end < s.length && s.text[end] != '}')
            ++end;
        unsigned take = end - start;
        if (take > ARG_NAME_MAX) {
            // The rest of a long name, and its brace, are ordinary text.
            take = ARG_NAME_MAX;
            s.at = start + take;
        } else {
            s.at = end < s.length ? end + 1 : end;
        }
        memcpy(name, s.text + start, take);
        n = take;
    } else {
        while (s.more() && n < ARG_NAME_MAX && is_name_char(s.text[s.at]))
            name[n++] = s.text[s.at++];
    }
    name[n] = 0;
    if (n == 0 || !cvar_get)
        return true;
    cvar_t* cvar = cvar_get(name);
    if (!cvar)
        return true;
    const char* value = cvar->get_text();
    size_t size = strlen(value);
    if (s.pos + size >= ARG_BUFFER_SIZE)
        return false;
    memcpy(s.out + s.pos, value, size);
    s.pos += static_cast<unsigned>(size);
    return true;
}

}  // namespace

bool arg_t::do_separate(const char* text, char separator, int length, bool expand)
{
    m_count = 0;
    if (!text)
        text = "";
    splitter_t s{text, length < 0 ? static_cast<unsigned>(strlen(text)) : static_cast<unsigned>(length), 0,
                 m_buffer, 0};
    split_state_t state = BETWEEN_WORDS;
    char quote = 0;

    while (s.more()) {
        char c = s.text[s.at++];
        if (state != IN_QUOTE) {
            if (c == separator || (separator == ' ' && c == '\t')) {
                if (state == IN_WORD) {
                    s.out[s.pos++] = 0;
                    state = BETWEEN_WORDS;
                }
                continue;
            }
            if (state == BETWEEN_WORDS) {
                if (m_count >= ARG_MAX_WORDS || s.pos >= ARG_BUFFER_SIZE)
                    return false;
                m_words[m_count++] = s.out + s.pos;
            }
            if (c == '\'' || c == '"') {
                quote = c;
                state = IN_QUOTE;
                continue;
            }
            state = IN_WORD;
        } else {
            if (c == quote) {
                state = IN_WORD;
                continue;
            }
            if (quote == '\'') {
                if (!s.put(c))
                    return false;
                continue;
            }
        }
        // Plain words and double quotes.
        if (c == '\\') {
            if (!s.more())
                break;
            if (!s.put(s.text[s.at++]))
                return false;
        } else if (c == '$' && expand) {
            if (!expand_variable(s))
                return false;
        } else if (!s.put(c)) {
            return false;
        }
    }
    if (state != BETWEEN_WORDS)
        s.out[s.pos++] = 0;
    return true;
}

}  // namespace morva
