// console variables: the record every module declares, its setter with forwarding and its text readers
#pragma once
#include <cstdint>
#include <cstdlib>

namespace morva {

class file_t;
class cvar_t;

// Names keep at most 31 characters, default and value texts at most 63.
constexpr unsigned CVAR_NAME_SIZE = 32;
constexpr unsigned CVAR_VALUE_SIZE = 64;

// The declared kind of a value; the readers do not look at it.
enum cvar_kind_t : uint32_t { CVAR_INT = 0, CVAR_FLOAT = 1, CVAR_TEXT = 2 };

// Asked before every change of the variable; false refuses the new text.
using cvar_validate_t = bool (*)(cvar_t* cvar, const char* text);

// One console variable: static data of the module that declares it, written as an
// aggregate such as cvar_t r_mode = {"r_mode", "800x600x32x0", CVAR_TEXT, nullptr, 1, 0};
// or a shadow record that the host allocates for a name nobody registered yet. The host's registry links
// the records through next and previous; a record may forward its changes to a master
// record, and the last record of a master chain (the effective variable) decides
// read-only and what readers see.
class cvar_t {
public:
    char name[CVAR_NAME_SIZE];
    char default_text[CVAR_VALUE_SIZE];
    uint32_t kind = CVAR_TEXT;
    cvar_validate_t validate = nullptr;
    uint8_t stored = 1;     // written to the configuration file
    uint8_t read_only = 0;  // refuses every change
    int32_t registry_hash = 0;  // 0 while not registered
    uint8_t modified = 0;
    uint8_t shadow = 0;
    char value[CVAR_VALUE_SIZE] = {};
    const char* value_text = nullptr;
    const char* default_ptr = nullptr;
    cvar_t* master = nullptr;          // the variable this one forwards to
    cvar_t* forwarded_from = nullptr;  // the variable that forwards to this one
    cvar_t* next = nullptr;
    cvar_t* previous = nullptr;

    // Empties names and texts, points the text pointers at the own buffers, no
    // callback, stored set, every other flag, the key and all links cleared.
    void reset();

    // This variable forwards to master from now on.
    void link(cvar_t* target);
    // Stops forwarding; the master forgets this variable.
    void unlink();
    // The last variable of the master chain.
    const cvar_t* effective() const;
    bool is_read_only() const { return effective()->read_only != 0; }

    // Takes a new value: refused with an error when the effective variable is read-only,
    // silently when the callback refuses or the master refuses. A change made here reaches
    // every master behind it, the callbacks running first to last and the copies made last
    // to first, so a refusal anywhere leaves the whole chain unchanged. Values are cut at
    // 63 characters.
    bool set(const char* text);
    // set with the effective variable's default text.
    bool set_default();
    // One message: "name" is:"value" and, unless read-only, default:"default".
    void print() const;
    // Writes the line uset NAME "VALUE" with CR LF. The value is escaped (backslash before
    // '"', '\' and '$') so that the command reader gives it back byte for byte.
    bool store(file_t& file) const;

    // Readers: the effective variable's default text when it is read-only, its value
    // text otherwise; the number forms read that text with strtol (base 0) and strtod.
    const char* get_text() const;
    int32_t get_int() const { return static_cast<int32_t>(strtol(get_text(), nullptr, 0)); }
    double get_float() const { return strtod(get_text(), nullptr); }
};

// Copies at most 63 characters of text into a value buffer and terminates it.
void cvar_copy_text(char* out, const char* text, unsigned size);

}  // namespace morva
