// messages, log handlers and assertions: how every module reports
#pragma once
#include <cstdarg>
#include <cstdint>

namespace morva {

class string;
class file_t;

struct message_t {
    enum type_t { MESSAGE = 0, WARNING = 1, VERBOSE = 2, ERROR = 3 };
};

// A receiver of every message sent while it is alive. Constructing one registers it,
// destroying it unregisters it; the registry keeps plain pointers and owns nothing.
class message_handler_t {
public:
    message_handler_t();
    virtual ~message_handler_t();
    virtual void process_message(const string& text, message_t::type_t type) = 0;

    message_handler_t(const message_handler_t&) = delete;
    message_handler_t& operator=(const message_handler_t&) = delete;
};

// At most this many handlers are registered at once; further ones are refused.
constexpr unsigned MESSAGE_HANDLERS_MAX = 8;

// Adds a handler behind the others; false (with a warning to the registered ones)
// when the registry is full. Called by the handler base class only.
bool message_handler_register(message_handler_t* handler);
// Removes the first registration of the handler; a handler never registered is ignored.
void message_handler_unregister(message_handler_t* handler);

// Format once, hand the text to every handler in registration order.
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void verbose(const char* format, ...) __attribute__((format(printf, 1, 2)));
void verror(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
void vwarning(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
void vmessage(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
void vverbose(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Log file writer. Each line is "<local time> : <text>\r\n"; verbose messages are not
// written. With a non-zero limit, the log stops after the count of written bytes passes
// it, ending with one truncation notice.
class file_logger_t : public message_handler_t {
public:
    // Creates (truncates) the native file at path. An empty path or a file that cannot
    // be created leaves a registered logger that writes nothing.
    file_logger_t(const string& path, unsigned limit);
    ~file_logger_t() override;
    void process_message(const string& text, message_t::type_t type) override;

    uint32_t get_written() const { return m_written; }

protected:
    // Takes ownership of an already opened file (or none) and writes the log header.
    file_logger_t(file_t* file, unsigned limit);

private:
    void start(file_t* file);

    file_t* m_file = nullptr;
    uint32_t m_written = 0;
    uint32_t m_limit = 0;
};

// Sends every message except verbose ones, with a line end, to an attached debugger.
class debug_logger_t : public message_handler_t {
public:
    debug_logger_t() {}
    void process_message(const string& text, message_t::type_t type) override;
};

// Console: warnings and errors on standard error with a prefix, the rest on standard output.
class message_stdio_t : public message_handler_t {
public:
    message_stdio_t() {}
    void process_message(const string& text, message_t::type_t type) override;
};

// Report a failed assertion or a fatal failure as one error, then fault at address zero
// so the crash handler writes its report. Never return.
[[noreturn]] void v_assert_fail(const char* expression, const char* file, unsigned line, const char* function);
[[noreturn]] void v_abort_fail(const char* message, const char* file, unsigned line, const char* function);

// The C library's text for an error number.
const char* v_strerror(int code);
// Address of the calling thread's error number.
int* v_errno_addr();
// Stops in an attached debugger (without one, the trap ends the process).
void v_debug_break();

}  // namespace morva

// Programming-error checks: active in every build.
#define V_ASSERT(expression) \
    ((expression) ? (void)0 : ::morva::v_assert_fail(#expression, __FILE__, __LINE__, __func__))
#define V_ABORT(text) ::morva::v_abort_fail((text), __FILE__, __LINE__, __func__)
