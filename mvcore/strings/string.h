// strings: read-only text references, mutable strings, the float text form and a tokenizer
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <new>

#include "mvcore/messages.h"

namespace morva {

class file_t;
class mstring_t;

// A reference to zero-terminated text; never null (a null pointer becomes the shared
// empty text). Stores no length and owns nothing.
class string {
public:
    // The one shared zero byte behind every empty string.
    static const char* const NUL_CHAR;
    static const string& EMPTY;
    // Space, tab, line feed, carriage return and form feed.
    static const string& WHITESPACE;

    string() : m_str(NUL_CHAR) {}
    constexpr string(const char* text) : m_str(text ? text : NUL_CHAR) {}

    const char* c_str() const { return m_str; }
    unsigned length() const { return static_cast<unsigned>(strlen(m_str)); }
    bool is_empty() const { return m_str[0] == 0; }
    char operator[](unsigned index) const { return m_str[index]; }

    int compare(const string& other) const { return strcmp(m_str, other.m_str); }
    bool operator==(const string& other) const { return compare(other) == 0; }
    bool operator!=(const string& other) const { return compare(other) != 0; }
    bool operator<(const string& other) const { return compare(other) < 0; }

    // Writes the length as an 8-byte little-endian number, then the characters without
    // terminator; false at the first failed write.
    bool write(file_t& file) const;

protected:
    const char* m_str;
};

// A second one-pointer text type.
class string_alias_t {
public:
    static const string_alias_t WHITESPACE;

    constexpr string_alias_t(const char* text) : m_str(text) {}
    const char* c_str() const { return m_str; }
    operator string() const { return string(m_str); }

private:
    const char* m_str;
};

// The mutable string. Its storage comes from the concrete class; the text always holds a
// terminator within the capacity, or is the shared empty text when the capacity is 0.
// Operations that run out of room keep what fitted, terminate it and return false.
class mstring_t : public string {
public:
    virtual ~mstring_t() {}
    virtual bool can_grow() const = 0;
    // May leave the capacity below n (fixed strings, failed allocation).
    virtual void request_capacity(unsigned n) = 0;
    // Bytes the text may use, terminator included.
    virtual unsigned get_capacity() const = 0;

    // Replaces the text from position (which must not exceed the length) by count
    // characters of source starting at first (~0: to its end). Grows to exactly the
    // needed size when the string can grow.
    bool copy(const string& source, unsigned position = 0, unsigned first = 0, unsigned count = ~0u);
    // Characters first to last inclusive; last ~0 means to the end.
    bool copy_range(const string& source, unsigned first, unsigned last)
    {
        if (last == ~0u)
            return copy(source, 0, first, ~0u);
        if (last < first)
            return copy(source, 0, first, 0);
        return copy(source, 0, first, last - first + 1);
    }
    bool append(const string& source) { return copy(source, length(), 0, ~0u); }
    // Appends one character; the terminator appends nothing.
    bool append(char c);

    // Replaces the whole text by the formatted one; false when it did not fit.
    bool printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool vprintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    // Reads the binary form written by string::write.
    bool read(file_t& file);

    // Removes the characters from first up to, not including, end.
    void remove(unsigned first, unsigned end);

    // Every character from, from index start on, becomes to.
    mstring_t& replace(char from, char to, unsigned start = 0);
    // Copies source, then replaces from index 0; the result is the copy's.
    bool replace(const string& source, char from, char to);
    // target = this text with every occurrence of what replaced by with (left to right,
    // no overlap). An empty what copies the text unchanged.
    bool replace(mstring_t* target, const string& what, const string& with) const;

    // Writable access, checked against the capacity.
    char& operator[](unsigned index)
    {
        if (index >= get_capacity())
            v_abort_fail("mstring_t bounds check failed", __FILE__, __LINE__, "unknown fn");
        return const_cast<char*>(m_str)[index];
    }
    char operator[](unsigned index) const { return m_str[index]; }

    mstring_t& operator=(const string& source)
    {
        copy(source);
        return *this;
    }
    mstring_t& operator=(const mstring_t& source)
    {
        if (&source != this)
            copy(source);
        return *this;
    }

protected:
    mstring_t() {}
    mstring_t(const mstring_t&) = delete;
    char* text() { return const_cast<char*>(m_str); }

private:
    bool bounded_copy(const char* source, unsigned position, unsigned first, unsigned count);
};

// Storage of heap strings: the host's array allocator.
struct default_mstring_allocator_t {
    static char* alloc(unsigned n) { return new (std::nothrow) char[n]; }
    static void free(char* block) { delete[] block; }
};

// Owning heap string: grows to exactly the size asked for, never shrinks.
template <class A = default_mstring_allocator_t>
class string_dyn_t : public mstring_t {
public:
    string_dyn_t() {}
    string_dyn_t(const string& source) { copy(source); }
    string_dyn_t(const char* source) { copy(string(source)); }
    string_dyn_t(const string_dyn_t& source) : mstring_t() { copy(source); }
    string_dyn_t(string_dyn_t&& source) : mstring_t() { source.move_to(this); }
    ~string_dyn_t() override
    {
        if (m_str != NUL_CHAR)
            A::free(text());
        m_str = NUL_CHAR;
        m_capacity = 0;
    }
    string_dyn_t& operator=(const string& source)
    {
        copy(source);
        return *this;
    }
    string_dyn_t& operator=(const char* source)
    {
        copy(string(source));
        return *this;
    }
    string_dyn_t& operator=(const string_dyn_t& source)
    {
        if (&source != this)
            copy(source);
        return *this;
    }

    bool can_grow() const override { return true; }
    unsigned get_capacity() const override { return m_capacity; }
    void request_capacity(unsigned n) override
    {
        if (n <= m_capacity)
            return;
        char* block = A::alloc(n);
        if (!block)
            return;
        if (m_str == NUL_CHAR) {
            block[0] = 0;
        } else {
            memcpy(block, m_str, m_capacity);
            A::free(text());
        }
        m_str = block;
        m_capacity = n;
    }

    // Hands the buffer to target (releasing target's own) and leaves this string empty.
    void move_to(string_dyn_t* target)
    {
        if (target == this)
            return;
        if (target->m_str != NUL_CHAR)
            A::free(target->text());
        target->m_str = m_str;
        target->m_capacity = m_capacity;
        m_str = NUL_CHAR;
        m_capacity = 0;
    }

private:
    uint32_t m_capacity = 0;
};

// String with an inline buffer of N bytes; writes are cut at the capacity.
template <unsigned N>
class string_fixed_t : public mstring_t {
    static_assert(N > 0, "a fixed string needs room for its terminator");

public:
    string_fixed_t()
    {
        m_buffer[0] = 0;
        m_str = m_buffer;
    }
    string_fixed_t(const string& source) : string_fixed_t() { copy(source); }
    string_fixed_t(const char* source) : string_fixed_t() { copy(string(source)); }
    string_fixed_t(const string_fixed_t& source) : string_fixed_t() { copy(source); }
    string_fixed_t& operator=(const string& source)
    {
        copy(source);
        return *this;
    }
    string_fixed_t& operator=(const char* source)
    {
        copy(string(source));
        return *this;
    }
    string_fixed_t& operator=(const string_fixed_t& source)
    {
        if (&source != this)
            copy(source);
        return *this;
    }

    bool can_grow() const override { return false; }
    void request_capacity(unsigned) override {}
    unsigned get_capacity() const override { return N; }

private:
    char m_buffer[N];
};

// Splits a text into tokens separated by runs of delimiter characters.
class string_tokenizer_t {
public:
    string_tokenizer_t(const char* text, const char* delimiters);
    string_tokenizer_t(const string& text, const string& delimiters)
        : string_tokenizer_t(text.c_str(), delimiters.c_str())
    {
    }
    bool has_more() const;
    // Copies the next token into out (when given); false when no token is left.
    bool next(mstring_t* out);

private:
    unsigned skip_delimiters(unsigned position) const;

    const char* m_text;
    const char* m_delimiters;
    unsigned m_position;
};

// Float text forms: "&" and the eight hex digits of the bits, "$" and the bytes
// reversed, or a decimal number with at most one trailing "f". On failure out is unchanged.
bool string_to_float(float* out, const string& text);
// Writes "&" and the eight lower-case hex digits of the value's bits.
bool float_to_string(mstring_t* out, float value);

}  // namespace morva
