// definition pools: the text writer, objects and keys sorted without regard to case
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_utils.h"
#include "mvshared/def/def_obj.h"

namespace morva {

namespace {

// Indents are tails of a run of tabs; deeper levels start one tab earlier.
constexpr int INDENT_LEVELS = 43;
const char TABS[INDENT_LEVELS + 1] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";

// Insertion sort of pointers by a name, ignoring case; pools and objects are small.
template <class T, class N>
void sort_by_name(T** items, unsigned count, N name)
{
    for (unsigned i = 1; i < count; ++i) {
        T* item = items[i];
        unsigned j = i;
        while (j > 0 && strcasecmp(name(items[j - 1]), name(item)) > 0) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = item;
    }
}

// A value between double quotes, with a backslash before each backslash and quote so
// that the reader gives the same text back.
bool append_quoted(mstring_t* out, const char* text)
{
    if (!out->append('"'))
        return false;
    for (const char* c = text; *c; ++c) {
        if ((*c == '\\' || *c == '"') && !out->append('\\'))
            return false;
        if (!out->append(*c))
            return false;
    }
    return out->append('"');
}

class writer_t {
public:
    explicit writer_t(mstring_t* out) : m_out(out) {}

    bool pool(const def_pool_t* pool, const char* indent, int level)
    {
        for (unsigned i = 0; i < pool->get_extdefs_count(); ++i) {
            if (!m_out->append("extdefs") || !append_quoted(m_out, pool->get_extdefs(i).name) ||
                !m_out->append("\r\n"))
                return false;
        }
        unsigned count = pool->get_count();
        if (count == 0)
            return true;
        auto** objects = new (std::nothrow) def_obj_t*[count];
        auto* written = new (std::nothrow) bool[count];
        bool ok = objects && written;
        if (ok) {
            for (unsigned i = 0; i < count; ++i) {
                objects[i] = pool->get_object(i);
                written[i] = false;
            }
            sort_by_name(objects, count, [](const def_obj_t* o) { return o->get_name(); });
            for (unsigned i = 0; ok && i < count; ++i)
                ok = object_once(pool, objects, written, count, i, indent, level, 0);
        }
        delete[] objects;
        delete[] written;
        return ok;
    }

private:
    // Writes object i unless written already; a parent listed in the same pool is written
    // before its child, so that reading the text back finds every parent.
    bool object_once(const def_pool_t* pool, def_obj_t** objects, bool* written, unsigned count, unsigned i,
                     const char* indent, int level, unsigned depth)
    {
        if (written[i])
            return true;
        written[i] = true;
        const def_base_t* parent = objects[i]->get_bases();
        if (parent && depth < count) {
            char key[DEF_NAME_MAX + 1];
            def_make_key(key, parent->name, DEF_NO_INDEX);
            for (unsigned j = 0; j < count; ++j)
                if (!written[j] && strcmp(objects[j]->get_name(), key) == 0 &&
                    !object_once(pool, objects, written, count, j, indent, level, depth + 1))
                    return false;
        }
        return object(objects[i], indent, level);
    }

    bool object(const def_obj_t* object, const char* indent, int level)
    {
        if (!m_out->append(indent) || !m_out->append("def ") || !m_out->append(object->get_name()))
            return false;
        if (const def_base_t* parent = object->get_bases())
            if (!m_out->append(':') || !m_out->append(parent->name))
                return false;
        if (!m_out->append(" {\r\n"))
            return false;

        const char* inner = level > 0 ? indent - 1 : indent;
        int inner_level = level > 0 ? level - 1 : 0;
        unsigned count = object->get_entry_count();
        if (count) {
            auto** entries = new (std::nothrow) const def_entry_t*[count];
            if (!entries)
                return false;
            unsigned n = 0;
            for (const def_entry_t* e = object->first_entry(); e && n < count; e = e->next)
                entries[n++] = e;
            sort_by_name(entries, n, [](const def_entry_t* e) { return e->key; });
            bool ok = true;
            for (unsigned i = 0; ok && i < n; ++i)
                ok = m_out->append(inner) && m_out->append(entries[i]->key) && m_out->append(':') &&
                     append_quoted(m_out, entries[i]->text) && m_out->append("\r\n");
            delete[] entries;
            if (!ok)
                return false;
        }
        if (object->get_pool() && !pool(object->get_pool(), inner, inner_level))
            return false;
        return m_out->append(indent) && m_out->append("}\r\n");
    }

    mstring_t* m_out;
};

}  // namespace

bool def_pool_t::write_to(mstring_t* out, const char* indent, int level) const
{
    if (level < 0 || !indent) {
        indent = TABS + INDENT_LEVELS;
        level = INDENT_LEVELS;
    }
    return writer_t(out).pool(this, indent, level);
}

bool def_pool_t::write_to(file_t* file, const char* indent, int level) const
{
    string_dyn_t<> text;
    if (!write_to(&text, indent, level))
        return false;
    return text.length() == 0 || file->write(text.c_str(), text.length());
}

bool def_pool_t::write_to_file(const string& path) const
{
    // The text goes to a file beside the target first and replaces it only when written
    // completely, so a failed write never costs the settings saved before.
    string_dyn_t<> text;
    if (!write_to(&text, nullptr, -1)) {
        error("Can not open file '%s'.", path.c_str());
        return false;
    }
    if (text.length() == 0) {
        // Nothing to keep: no file is left behind.
        fs_remove(path, FS_REALM_UFS);
        return true;
    }
    if (!fs_write_whole(path, FS_REALM_UFS, [&](file_t& file) { return file.write(text.c_str(), text.length()); })) {
        error("Failed to write the file '%s'.", path.c_str());
        return false;
    }
    return true;
}

}  // namespace morva
