// definition text: the parser and its actions on the pool
#include <cstdio>
#include <cstring>
#include <new>

#include "mvcore/messages.h"
#include "mvshared/def/def_obj.h"
#include "mvshared/def/def_parse.h"
#include "mvshared/def/def_scanner.h"

namespace morva {

namespace {

// Names are at most DEF_NAME_MAX characters (the scanner keeps no more).
void copy_name(char* out, const char* name)
{
    size_t n = strnlen(name, DEF_NAME_MAX);
    memcpy(out, name, n);
    out[n] = 0;
}

// Recursive descent over
//   file:       content?
//   content:    extdefs-line* definition*        (at least one of them)
//   extdefs:    "extdefs" STRING
//   definition: "def" NAME [":" (NAME | ROOTED_NAME)] "{" pair* extdefs* definition* "}"
//   pair:       NAME ":" (STRING | NAME)
// Every parse error ends the parse; scanner problems are reported and skipped.
class parser_t {
public:
    parser_t(def_pool_t* pool, def_scanner_t* scanner) : m_scanner(scanner), m_pool(pool) {}

    bool file()
    {
        advance();
        if (!content())
            return false;
        if (m_token != DEF_TOKEN_END)
            return syntax_error();
        return true;
    }

private:
    void advance() { m_token = m_scanner->next(); }

    bool fail(const char* what)
    {
        error("[def parse] %s:%d %s [ token '%s' ]\n", m_scanner->source(), m_scanner->line(), what,
              m_scanner->text());
        return false;
    }
    bool syntax_error() { return fail("syntax error"); }

    bool content()
    {
        while (m_token == DEF_TOKEN_EXTDEFS)
            if (!extdefs_line())
                return false;
        while (m_token == DEF_TOKEN_DEF)
            if (!definition())
                return false;
        return true;
    }

    bool extdefs_line()
    {
        advance();
        if (m_token != DEF_TOKEN_STRING)
            return syntax_error();
        const char* name = m_scanner->text();
        char path[DEF_NAME_MAX + 1];
        int n = name[0] == '/' ? snprintf(path, sizeof path, "%s", name)
                               : snprintf(path, sizeof path, "%s/%s", m_scanner->directory(), name);
        // A path that does not fit is refused rather than cut into another path.
        if (n < 0 || unsigned(n) >= sizeof path || m_pool->add_extdefs(path) == 0) {
            error("[def parse] %s:%d error loading external definitions from '%s'", m_scanner->source(),
                  m_scanner->line(), name);
            return false;
        }
        advance();
        return true;
    }

    bool definition()
    {
        advance();
        if (m_token != DEF_TOKEN_NAME)
            return syntax_error();
        char name[DEF_NAME_MAX + 1];
        copy_name(name, m_scanner->text());
        advance();
        def_obj_t* object = m_pool->find(name, DEF_NO_INDEX, false);
        bool created = false;
        if (!object) {
            object = m_pool->new_object(name);
            if (!object)
                return fail("out of memory");
            created = true;
        }
        if (m_token == DEF_TOKEN_COLON) {
            advance();
            if (m_token != DEF_TOKEN_NAME && m_token != DEF_TOKEN_ROOTED_NAME) {
                if (created)
                    delete object;
                return syntax_error();
            }
            const char* parent_name = m_scanner->text();
            def_obj_t* parent = m_pool->find(parent_name, DEF_NO_INDEX, true);
            if (!parent) {
                error("[def parse] %s:%d inheritance from non-existing object '%s'", m_scanner->source(),
                      m_scanner->line(), parent_name);
                if (created)
                    delete object;
                return false;
            }
            if (!object->inherit_from(parent, parent_name)) {
                error("[def parse] %s:%d object '%s' can not inherit from '%s'", m_scanner->source(),
                      m_scanner->line(), name, parent_name);
                if (created)
                    delete object;
                return false;
            }
            advance();
        }
        if (created && !m_pool->add_object(object)) {
            delete object;
            return fail("out of memory");
        }
        if (m_depth >= DEF_PARSE_STACK_MAX)
            return fail("dpair stack overflow");
        if (m_token != DEF_TOKEN_OPEN)
            return syntax_error();

        // Enter the object: its nested pool and the object become current.
        def_pool_t* outer_pool = m_pool;
        def_obj_t* outer_object = m_object;
        ++m_depth;
        m_pool = object->get_pool();
        m_object = object;
        advance();
        bool ok = body();
        m_pool = outer_pool;
        m_object = outer_object;
        --m_depth;
        if (!ok)
            return false;
        if (m_token != DEF_TOKEN_CLOSE)
            return syntax_error();
        advance();
        return true;
    }

    bool body()
    {
        while (m_token == DEF_TOKEN_NAME)
            if (!pair())
                return false;
        return content();
    }

    bool pair()
    {
        char key[DEF_NAME_MAX + 1];
        copy_name(key, m_scanner->text());
        advance();
        if (m_token != DEF_TOKEN_COLON)
            return syntax_error();
        advance();
        if (m_token != DEF_TOKEN_STRING && m_token != DEF_TOKEN_NAME)
            return syntax_error();
        if (!m_object->set_value(key, m_scanner->text()))
            return fail("out of memory");
        advance();
        return true;
    }

    def_scanner_t* m_scanner;
    def_token_t m_token = DEF_TOKEN_END;
    def_pool_t* m_pool;
    def_obj_t* m_object = nullptr;
    unsigned m_depth = 0;
};

}  // namespace

bool def_parse(def_pool_t* pool, const char* directory, const char* source, const char* text, unsigned length)
{
    pool->clear();
    // Each parse has its own state, so a parse started inside another (an external
    // source loaded while reading) leaves the outer one as it was.
    auto* scanner = new (std::nothrow) def_scanner_t(directory, source, text, length);
    if (!scanner) {
        error("[def parse] %s [ token '%s' ]\n", "out of memory", "");
        return false;
    }
    bool ok = parser_t(pool, scanner).file();
    delete scanner;
    return ok;
}

}  // namespace morva
