// types named by the host's C interface: forward declarations and the few plain records it passes by value
#pragma once
#include <cstddef>
#include <cstdint>

// The records themselves belong to the subsystems that own them; the interface only
// passes pointers and references to them, so declaring their names is enough here.
namespace morva {

class string;

template <typename T>
class array_t;

// units and resources
class unit_system_t;
class unit_bank_t;
struct unit_descriptor_t;
class c_item_t;
class resource_loader_t;
class parameter_packet_u;
class sound_u;

// commands, cvars, definition pools
class cmd_t;
class cmd_queue_t;
class cvar_t;
class def_pool_t;

// processes, libraries, devices
class vprocess_t;
class dl_lib_t;
class hw_device_t;

// render front end and render drivers
class r_driver_t;
class r_device_t;
class r_context_t;
class r_drawable_t;
class r_buffer_t;
class r_packet_t;
class r_proto_t;
struct hbmp_t;
class rect_t;
class placement_t;
struct r_display_mode_t;         // width, height, bits per pixel, refresh (and a spare word)
struct r_pixelformat_request_t;  // what a window's pixel format has to offer
struct gfx_cache_data_t;         // immediate vertex data handed to gfx_cache_data

// windows and input
struct oswindow_t;           // one window slot of the host
struct inp_trigger_t;        // one key, button, mouse direction or joystick
struct inp_impulse_t;        // one named game action
struct inp_impulse_name_t;   // (code, name) pair of an impulse table, ended by a null name
struct inp_event_t;          // seven 32-bit words delivered by input devices
struct inp_keycode_t;        // five 32-bit words of the key-code queue
struct effect_str_t;         // ten 32-bit words describing a force-feedback effect

// datagram network layer
struct net_driver_t;  // driver record: name, factory, release
struct net_iface_t;   // one opened transport
struct net_addr_t;    // address record made by an interface
struct net_sock_t;    // socket of the network process
struct net_piece_t;   // {pointer, length} of data to send

namespace sound {
class device_t;
}

// The message-loop hook: called once a frame with the argument it was installed with.
using process_message_loop_t = void (*)(void* argument);

// Called with the finished frame's image (three bytes a pixel) after a capture request.
using gfx_capture_callback_t = void (*)(hbmp_t const* image);

// One entry of the host's message history: the text and its message type
// (0 message, 1 warning, 2 verbose, 3 error). The text stays valid until the
// entry is overwritten by later messages.
struct message_history_entry_t {
    const char* text;
    int32_t type;
};

}  // namespace morva
