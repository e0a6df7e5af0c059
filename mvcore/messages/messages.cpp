// messages: the handler registry and the sending of formatted texts
#include "mvcore/messages.h"

#include "mvcore/collections/arrays/array.h"
#include "mvcore/strings/string.h"

namespace morva {

namespace {

using registry_t = array_fixed_t<message_handler_t*, MESSAGE_HANDLERS_MAX>;

// Created on first use (first registration or first message), emptied at process end.
registry_t& registry()
{
    // A local static is constructed on the first call, so a handler that is a global object in
    // another source file can register whatever the order in which globals are constructed.
    static registry_t handlers;
    return handlers;
}

void send(message_t::type_t type, const char* format, va_list args)
{
    registry_t& handlers = registry();
    // With nobody listening the text is not formatted at all.
    if (handlers.is_empty())
        return;
    string_dyn_t<> text;
    // The arguments can be walked only once, so the text is formatted here and the same string
    // goes to each handler.
    text.vprintf(format, args);
    // A handler may unregister itself or others while handling: re-read the count.
    for (unsigned i = 0; i < handlers.count(); ++i)
        handlers[i]->process_message(text, type);
}

}  // namespace

// The result is dropped: when the registry is full the object still exists but receives no
// messages. Its destructor copes with that, because unregistering an absent handler does nothing.
message_handler_t::message_handler_t()
{
    message_handler_register(this);
}

message_handler_t::~message_handler_t()
{
    message_handler_unregister(this);
}

bool message_handler_register(message_handler_t* handler)
{
    registry_t& handlers = registry();
    if (!handlers.append(handler)) {
        // This warning passes through send() itself and so reaches the handlers already
        // registered, not the refused one.
        warning("Message handler refused: at most %u handlers can be registered.", MESSAGE_HANDLERS_MAX);
        return false;
    }
    return true;
}

// Compares addresses and removes the first match only.
void message_handler_unregister(message_handler_t* handler)
{
    registry_t& handlers = registry();
    for (unsigned i = 0; i < handlers.count(); ++i) {
        if (handlers[i] == handler) {
            handlers.remove(i);
            return;
        }
    }
}

// Each use defines two functions: the va_list form leaves va_end to its caller, the variadic form
// starts and ends its own list.
#define MORVA_SEND_FORMS(name, vname, type)         \
    void vname(const char* format, va_list args)    \
    {                                               \
        send(type, format, args);                   \
    }                                               \
    void name(const char* format, ...)              \
    {                                               \
        va_list args;                               \
        va_start(args, format);                     \
        send(type, format, args);                   \
        va_end(args);                               \
    }

MORVA_SEND_FORMS(error, verror, message_t::ERROR)
MORVA_SEND_FORMS(warning, vwarning, message_t::WARNING)
MORVA_SEND_FORMS(message, vmessage, message_t::MESSAGE)
MORVA_SEND_FORMS(verbose, vverbose, message_t::VERBOSE)

#undef MORVA_SEND_FORMS

}  // namespace morva
