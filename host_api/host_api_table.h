// the host's C interface: one table of all 256 exported functions, read by the host and every binder
#pragma once
#include "host_api/host_api_types.h"

// Each row is X(group, family, return type, name, (parameters)):
// - group: the binder group that looks the name up (cmd, dll, hw, inp, mm, net,
//   oswindow, gfx, snd, sys, process); message_history for the pair that the game
//   binds by itself; unbound for the three names that no module binds. Rows of one
//   group stand together, in the order the group binds them.
// - family: the name's family (cmd, cvar, dll, hw, inp, mm, mem_sys, net, oswindow,
//   gfx, snd, sys, process, message_history). The name begins with it, with or
//   without a leading underscore, except get_engine_usystem and get_engine_ubank
//   (memory) and ui_get_parameter_packet_array (graphics).
// - the name is the exported symbol, exactly as modules look it up.
// Types are written with their namespace so that the rows expand in any scope.
//
// Each group has its own list; MORVA_HOST_API_TABLE lists them all. A user defines X
// and expands the lists it needs, for example
//   #define X(group, family, ret, name, params) ret name params;
//   MORVA_HOST_API_TABLE(X)
//   #undef X

#define MORVA_HOST_API_CMD(X) \
    X(cmd, cmd, void, _cmd_register_command, (morva::cmd_t* cmd, uint32_t queue_id)) \
    X(cmd, cmd, void, cmd_unregister_command, (morva::cmd_t* cmd)) \
    X(cmd, cmd, bool, cmd_register_queue, (morva::cmd_queue_t* queue, uint32_t id)) \
    X(cmd, cmd, void, cmd_unregister_queue, (morva::cmd_queue_t* queue)) \
    X(cmd, cmd, void, cmd_process_queue, (uint32_t id)) \
    X(cmd, cmd, bool, _cmd_execute, (morva::string const& line, uint32_t queue_id)) \
    X(cmd, cmd, morva::cmd_t*, cmd_get, (morva::string const& name)) \
    X(cmd, cmd, morva::cmd_t*, cmd_get_list, ()) \
    X(cmd, cmd, void, _cmd_execute_block, (const char* text, int32_t size)) \
    X(cmd, cvar, void, _cvar_register_variable, (morva::cvar_t* cvar, bool shadow)) \
    X(cmd, cvar, void, cvar_unregister_variable, (morva::cvar_t* cvar)) \
    X(cmd, cvar, void, cvar_link, (morva::cvar_t* cvar, morva::cvar_t* target)) \
    X(cmd, cvar, void, cvar_unlink, (morva::cvar_t* cvar)) \
    X(cmd, cvar, morva::cvar_t*, cvar_get, (const char* name)) \
    X(cmd, cvar, morva::cvar_t*, cvar_get_list, ())

// The two lookup rows both return void*, for data and for code alike, so the caller has to cast
// the result to the right type and nothing checks that cast. dll_ready_to_unload takes a plain
// void* where dll_handle and the lookups take a dl_lib_t*. As an object pointer converts to void*
// without a cast, passing the dl_lib_t* there by mistake would compile without a word.
#define MORVA_HOST_API_DLL(X) \
    X(dll, dll, morva::dl_lib_t*, dll_register, (morva::string const& name)) \
    X(dll, dll, morva::dl_lib_t*, dll_register_and_execute, (morva::string const& name, int32_t code, void* data)) \
    X(dll, dll, void*, dll_handle, (morva::dl_lib_t* lib)) \
    X(dll, dll, void*, dll_lookup_data, (morva::dl_lib_t* lib, morva::string const& name)) \
    X(dll, dll, void*, dll_lookup_code, (morva::dl_lib_t* lib, morva::string const& name)) \
    X(dll, dll, bool, dll_ready_to_unload, (void* module))

// Count and index are unsigned here. A loop that runs to hw_device_count() - 1 goes wrong with no
// devices, because 0 - 1 wraps to 4294967295; compare index < count instead. Of the four rows that
// change a device's state, hw_init alone returns a result; shutdown, suspend and revive give the
// caller nothing to test. Insert and remove return a uint32_t rather than a bool, so keep that
// type when a row is edited.
#define MORVA_HOST_API_HW(X) \
    X(hw, hw, uint32_t, hw_device_insert, (morva::hw_device_t* device)) \
    X(hw, hw, uint32_t, hw_device_remove, (morva::hw_device_t* device)) \
    X(hw, hw, uint32_t, hw_device_count, ()) \
    X(hw, hw, morva::hw_device_t*, hw_device_get, (uint32_t index)) \
    X(hw, hw, bool, hw_init, (morva::hw_device_t* device)) \
    X(hw, hw, void, hw_shutdown, (morva::hw_device_t* device)) \
    X(hw, hw, void, hw_suspend, (morva::hw_device_t* device)) \
    X(hw, hw, void, hw_revive, (morva::hw_device_t* device))

// C linkage allows no overloads, so finding a trigger or an impulse by text and by number needs
// two names, ending in _name and _code. The rows carry no default arguments either: a call through
// a bound pointer passes every parameter, all four for _inp_bind_command. In the inp_force rows
// the device code and the effect are both int32_t with the code first, and swapping them still
// compiles. The leading underscore of some names is part of the symbol, and the look-up fails
// without it.
#define MORVA_HOST_API_INP(X) \
    X(inp, inp, void, inp_init_devices, ()) \
    X(inp, inp, void, inp_shutdown_devices, ()) \
    X(inp, inp, void, inp_init_input, (morva::inp_impulse_name_t const* table)) \
    X(inp, inp, bool, inp_thaw_input, ()) \
    X(inp, inp, void, inp_freeze_input, ()) \
    X(inp, inp, bool, inp_is_active, ()) \
    X(inp, inp, void, inp_set_active, (bool active)) \
    X(inp, inp, void, inp_handle_impulses, (bool handle)) \
    X(inp, inp, bool, inp_mouse_reports_delta, ()) \
    X(inp, inp, bool, inp_set_mouse_reports_delta, (bool delta)) \
    X(inp, inp, void, inp_set_mouse_sensitivity, (float sensitivity)) \
    X(inp, inp, float, inp_get_mouse_sensitivity, ()) \
    X(inp, inp, morva::inp_trigger_t*, _inp_get_trigger_name, (const char* name)) \
    X(inp, inp, morva::inp_trigger_t*, _inp_get_trigger_code, (int32_t code)) \
    X(inp, inp, float, inp_impulse_value, (int32_t code)) \
    X(inp, inp, bool, inp_impulse_is_activated, (int32_t code)) \
    X(inp, inp, morva::inp_impulse_t*, _inp_get_impulse_name, (const char* name)) \
    X(inp, inp, morva::inp_impulse_t*, _inp_get_impulse_code, (int32_t code)) \
    X(inp, inp, void, _inp_name_impulse, (morva::inp_impulse_t* impulse, const char* name)) \
    X(inp, inp, void, _inp_bind_command, (morva::inp_trigger_t* trigger, const char* text, bool privileged, int32_t parameter)) \
    X(inp, inp, void, _inp_bind_impulse, (morva::inp_trigger_t* trigger, morva::inp_impulse_t* impulse, int32_t parameter)) \
    X(inp, inp, void, _inp_unbind_impulse, (morva::inp_impulse_t* impulse)) \
    X(inp, inp, void, inp_unbind_command, (const char* text)) \
    X(inp, inp, morva::inp_trigger_t*, _inp_search_trigger_impulse, (morva::inp_impulse_t* impulse, morva::inp_trigger_t* after)) \
    X(inp, inp, morva::inp_trigger_t*, _inp_search_trigger_command, (const char* text, morva::inp_trigger_t* after)) \
    X(inp, inp, void, inp_reset_impulses, ()) \
    X(inp, inp, bool, inp_joy_switch, (int32_t first_code, int32_t second_code)) \
    X(inp, inp, bool, inp_joy_get_name, (int32_t code, char* buffer, int32_t size)) \
    X(inp, inp, bool, inp_joy_get_axis_name, (int32_t code, int32_t axis, char* buffer, int32_t size)) \
    X(inp, inp, int32_t, inp_joy_get_count, ()) \
    X(inp, inp, bool, _inp_joy_set_dead_zone, (int32_t code, float zone, int32_t axis, bool remember)) \
    X(inp, inp, float, inp_joy_get_dead_zone, (int32_t code, int32_t axis)) \
    X(inp, inp, void, inp_cursor_info, (float* x, float* y)) \
    X(inp, inp, void, inp_cursor_info_set, (float x, float y)) \
    X(inp, inp, morva::inp_keycode_t const*, inp_fetch_keycode, ()) \
    X(inp, inp, void, inp_reset_keycode_queue, ()) \
    X(inp, inp, void, inp_event, (morva::inp_event_t const* event)) \
    X(inp, inp, bool, inp_force_stop, (int32_t code, int32_t effect)) \
    X(inp, inp, int32_t, inp_force_create, (int32_t code, uint8_t effect_type)) \
    X(inp, inp, bool, inp_force_destroy, (int32_t code, int32_t effect)) \
    X(inp, inp, bool, inp_force_play, (int32_t code, int32_t effect, int32_t iterations, bool solo)) \
    X(inp, inp, bool, inp_force_change, (int32_t code, int32_t effect, morva::effect_str_t* description)) \
    X(inp, inp, bool, inp_store_bindings, (morva::def_pool_t* pool)) \
    X(inp, inp, bool, _inp_restore_bindings, (morva::def_pool_t* system, morva::def_pool_t* user, morva::def_pool_t* modal))

// The mem_sys rows belong to the mm group, so a module that needs nothing but the allocator still
// gets it through host_api_bind_mm. Memory goes back through the family it came from: mm_alloc_mem
// with mm_free_mem, the mem_sys calls with mem_sys_free. Unlike the standard calloc,
// mem_sys_calloc takes one size, so for 10 elements of 16 bytes the caller passes 160 and must
// itself guard the product against overflow. The refresh codes in c_item.h have success as 0, so
// they must not be tested as if true meant success.
#define MORVA_HOST_API_MM(X) \
    X(mm, mm, bool, mm_register_loader, (morva::resource_loader_t* loader)) \
    X(mm, mm, bool, mm_unregister_loader, (morva::resource_loader_t* loader)) \
    X(mm, mm, morva::c_item_t*, _mm_obtain_resource, (uint32_t kind, morva::string const& name, morva::unit_descriptor_t const* type, int32_t flags)) \
    X(mm, mm, int32_t, mm_refresh_resource, (morva::string const& name)) \
    X(mm, mm, void, mm_warn_refresh, (int32_t code, morva::c_item_t* item)) \
    X(mm, mm, void, _mm_hw_free_unreferenced, (int32_t kind, morva::unit_descriptor_t const* type)) \
    X(mm, mm, void, _mm_mem_free_unreferenced, (int32_t kind, morva::unit_descriptor_t const* type)) \
    X(mm, mm, void, _mm_hw_free_all, (int32_t kind, morva::unit_descriptor_t const* type)) \
    X(mm, mm, void, _mm_mem_free_all, (int32_t kind, morva::unit_descriptor_t const* type)) \
    X(mm, mm, void, _mm_remove_unreferenced, (int32_t kind, morva::unit_descriptor_t const* type)) \
    X(mm, mm, void*, mm_alloc_mem, (size_t size)) \
    X(mm, mm, void, mm_free_mem, (void* data)) \
    X(mm, mem_sys, void*, mem_sys_alloc, (size_t size)) \
    X(mm, mem_sys, void*, mem_sys_calloc, (size_t size)) \
    X(mm, mem_sys, void, mem_sys_free, (void* block)) \
    X(mm, mem_sys, void*, mem_sys_realloc, (void* block, size_t size)) \
    X(mm, mem_sys, morva::unit_system_t*, get_engine_usystem, ()) \
    X(mm, mem_sys, morva::unit_bank_t*, get_engine_ubank, ())

// Results of the receive and send calls are signed while the sizes passed in are unsigned. Test
// for a negative result before comparing it with a size: in such a comparison -1 becomes
// 4294967295 and looks like a huge length. The argument order also differs between the two layers:
// net_sock_recvfrom has the address last, after the port, while net_iface_recv has it before the
// buffer. The count of the sendv and sendtov rows goes with the pieces array and is not a number
// of bytes.
#define MORVA_HOST_API_NET(X) \
    X(net, net, morva::net_sock_t*, net_sock_alloc, ()) \
    X(net, net, void, net_sock_free, (morva::net_sock_t* socket)) \
    X(net, net, morva::net_addr_t*, net_sock_iface, (morva::net_sock_t* socket, morva::net_addr_t* address)) \
    X(net, net, int32_t, net_sock_connect, (morva::net_sock_t* socket, uint16_t port)) \
    X(net, net, int32_t, net_sock_bind, (morva::net_sock_t* socket, uint16_t port)) \
    X(net, net, int32_t, net_sock_avail, (morva::net_sock_t* socket)) \
    X(net, net, int32_t, net_sock_recv, (morva::net_sock_t* socket, void* buffer, uint32_t size)) \
    X(net, net, int32_t, net_sock_recvfrom, (morva::net_sock_t* socket, void* buffer, uint32_t size, uint16_t* port, morva::net_addr_t** address)) \
    X(net, net, int32_t, net_sock_sendv, (morva::net_sock_t* socket, morva::net_piece_t const* pieces, uint32_t count, bool first_list)) \
    X(net, net, int32_t, net_sock_sendtov, (morva::net_sock_t* socket, morva::net_piece_t const* pieces, uint32_t count, bool first_list, uint16_t port, morva::net_addr_t* address)) \
    X(net, net, void, net_sock_close, (morva::net_sock_t* socket)) \
    X(net, net, morva::net_iface_t*, net_iface_alloc, (uint32_t key)) \
    X(net, net, void, net_iface_free, (morva::net_iface_t* iface)) \
    X(net, net, bool, net_iface_register, (morva::net_driver_t* driver, uint32_t key)) \
    X(net, net, void, net_iface_add, (morva::net_iface_t* iface)) \
    X(net, net, void, net_iface_del, (morva::net_iface_t* iface)) \
    X(net, net, int32_t, net_iface_create, (morva::net_iface_t* iface)) \
    X(net, net, int32_t, net_iface_destroy, (morva::net_iface_t* iface)) \
    X(net, net, int32_t, net_iface_ioctl, (morva::net_iface_t* iface, int32_t a, int32_t b)) \
    X(net, net, int32_t, net_iface_set, (morva::net_iface_t* iface, morva::net_addr_t* address, const char* text, uint16_t port)) \
    X(net, net, int32_t, net_iface_connect, (morva::net_iface_t* iface, morva::net_addr_t* address)) \
    X(net, net, int32_t, net_iface_bind, (morva::net_iface_t* iface, morva::net_addr_t* address)) \
    X(net, net, int32_t, net_iface_send, (morva::net_iface_t* iface, morva::net_addr_t* address, void const* data, uint32_t length)) \
    X(net, net, int32_t, net_iface_recv, (morva::net_iface_t* iface, morva::net_addr_t** address, void* buffer, uint32_t size)) \
    X(net, net, morva::net_addr_t*, net_iface_saddr_alloc, (morva::net_iface_t* iface)) \
    X(net, net, void, net_iface_saddr_free, (morva::net_iface_t* iface, morva::net_addr_t* address)) \
    X(net, net, const char*, net_iface_get_address, (morva::net_addr_t* address))

// oswindow_create takes pixel_format, width and height one after another as int32_t, so a changed
// order compiles and shows up as a wrong window at run time. Created and attached windows have the
// same pointer type, and nothing in it tells which of oswindow_destroy and oswindow_detach
// applies, so the caller has to remember where a window came from. Titles are passed as
// morva::string by reference, which requires module and host to be built with the same layout of
// that class.
#define MORVA_HOST_API_OSWINDOW(X) \
    X(oswindow, oswindow, bool, oswindow_init, (morva::string const& title, const char* module_name, int32_t icon_id)) \
    X(oswindow, oswindow, void, oswindow_shutdown, ()) \
    X(oswindow, oswindow, void, oswindow_activate_main_window, ()) \
    X(oswindow, oswindow, void, oswindow_process_message_queue, ()) \
    X(oswindow, oswindow, bool, oswindow_is_application_active, ()) \
    X(oswindow, oswindow, bool, oswindow_is_monitor_active, ()) \
    X(oswindow, oswindow, void, oswindow_hold_reactions, (bool hold)) \
    X(oswindow, oswindow, morva::oswindow_t*, oswindow_get_window, (int32_t type)) \
    X(oswindow, oswindow, morva::oswindow_t*, oswindow_create, (int32_t type, morva::string const& title, int32_t pixel_format, int32_t width, int32_t height, bool fullscreen)) \
    X(oswindow, oswindow, void, oswindow_destroy, (morva::oswindow_t* window)) \
    X(oswindow, oswindow, morva::oswindow_t*, oswindow_attach, (int32_t type, void* native_handle)) \
    X(oswindow, oswindow, void, oswindow_detach, (morva::oswindow_t* window)) \
    X(oswindow, oswindow, void, oswindow_show, (morva::oswindow_t* window)) \
    X(oswindow, oswindow, void, oswindow_hide, (morva::oswindow_t* window)) \
    X(oswindow, oswindow, void, oswindow_set_properties, (morva::oswindow_t* window, int32_t width, int32_t height)) \
    X(oswindow, oswindow, void, oswindow_get_properties, (morva::oswindow_t* window, int32_t* width, int32_t* height)) \
    X(oswindow, oswindow, void, oswindow_move_to, (morva::oswindow_t* window, int32_t x, int32_t y)) \
    X(oswindow, oswindow, void, oswindow_set_title, (morva::oswindow_t* window, morva::string const& title))

// The longest list, 66 rows. The preprocessor splits a row at commas outside parentheses, so a
// return type may hold none: array_t with one template argument passes, but a type with two would
// need an alias first. Parameters are not affected, as they stand in their own parentheses.
// ui_get_parameter_packet_array is filled by host_api_bind_gfx like the rest despite its prefix.
// Parameters called ignored must still be passed, since they are part of the signature.
// gfx_mode_get takes an unsigned index and gfx_mode_init a signed one, so a negative index has a
// meaning of its own type only in the latter.
#define MORVA_HOST_API_GFX(X) \
    X(gfx, gfx, bool, gfx_swapbuffers, (morva::r_context_t* context)) \
    X(gfx, gfx, bool, gfx_get_image, (morva::r_device_t* device, morva::rect_t const* rect, void* pixels)) \
    X(gfx, gfx, morva::r_device_t*, gfx_set_rendering_device, (morva::r_device_t* device)) \
    X(gfx, gfx, bool, gfx_hw_load, (morva::c_item_t* item)) \
    X(gfx, gfx, bool, gfx_hw_free, (morva::c_item_t* item)) \
    X(gfx, gfx, float, gfx_texel_offset, (morva::r_device_t* device)) \
    X(gfx, gfx, void, gfx_begin_frame, (morva::r_device_t* device)) \
    X(gfx, gfx, void, gfx_end_frame, (morva::r_device_t* device)) \
    X(gfx, gfx, void, gfx_set_gamma, (morva::r_device_t* device, float gamma)) \
    X(gfx, gfx, void, gfx_reset_stats, (morva::r_context_t* context)) \
    X(gfx, gfx, uint32_t, gfx_screen_capture, (morva::gfx_capture_callback_t callback)) \
    X(gfx, gfx, int32_t, gfx_try_capture, (morva::r_context_t* context)) \
    X(gfx, gfx, uint32_t, gfx_available_path_count, (morva::r_device_t* device)) \
    X(gfx, gfx, int32_t, gfx_available_path, (morva::r_device_t* device, uint32_t index)) \
    X(gfx, gfx, bool, gfx_is_path_available, (morva::r_device_t* device, int32_t path)) \
    X(gfx, gfx, bool, gfx_pixelformat_choose, (morva::r_device_t* device, morva::r_pixelformat_request_t const* request, int32_t* format)) \
    X(gfx, gfx, morva::r_context_t*, gfx_fbuffer_create, (morva::r_device_t* device, morva::oswindow_t* window, int32_t pixel_format)) \
    X(gfx, gfx, void, gfx_fbuffer_destroy, (morva::r_context_t* context)) \
    X(gfx, gfx, morva::r_drawable_t*, gfx_drawable_create, (morva::r_device_t* device, bool shared, morva::c_item_t* texture)) \
    X(gfx, gfx, void, gfx_drawable_destroy, (morva::r_drawable_t* drawable)) \
    X(gfx, gfx, void, gfx_drawable_get_size, (morva::r_drawable_t* drawable, int32_t* width, int32_t* height)) \
    X(gfx, gfx, void, gfx_drawable_begin_update, (morva::r_drawable_t* drawable, uint32_t attribute)) \
    X(gfx, gfx, void, gfx_drawable_end_update, (morva::r_drawable_t* drawable, uint32_t attribute)) \
    X(gfx, gfx, morva::r_context_t*, gfx_drawable_context, (morva::r_drawable_t* drawable)) \
    X(gfx, gfx, uint32_t, gfx_mode_count, (morva::r_device_t* device)) \
    X(gfx, gfx, bool, gfx_mode_get, (morva::r_device_t* device, uint32_t index, morva::r_display_mode_t* mode)) \
    X(gfx, gfx, bool, gfx_mode_init, (morva::r_device_t* device, int32_t index, uint32_t refresh, bool fullscreen)) \
    X(gfx, gfx, void, gfx_mode_shutdown, (morva::r_device_t* device)) \
    X(gfx, gfx, uint32_t, gfx_device_count, (morva::r_driver_t* driver)) \
    X(gfx, gfx, morva::r_device_t*, gfx_device_get, (morva::r_driver_t* driver, uint32_t index)) \
    X(gfx, gfx, morva::r_device_t*, gfx_device_enum, (morva::r_driver_t* driver, morva::string const& name)) \
    X(gfx, gfx, bool, gfx_device_init, (morva::r_device_t* device)) \
    X(gfx, gfx, void, gfx_device_shutdown, (morva::r_device_t* device)) \
    X(gfx, gfx, void, gfx_init_devices, ()) \
    X(gfx, gfx, void, gfx_shutdown_devices, ()) \
    X(gfx, gfx, bool, gfx_is_active, ()) \
    X(gfx, gfx, void, gfx_set_active, (bool active)) \
    X(gfx, gfx, bool, gfx_driver_register, (morva::r_driver_t* driver)) \
    X(gfx, gfx, bool, gfx_driver_unregister, (morva::r_driver_t* driver)) \
    X(gfx, gfx, uint32_t, gfx_driver_count, ()) \
    X(gfx, gfx, morva::r_driver_t*, gfx_driver_get, (uint32_t index)) \
    X(gfx, gfx, morva::r_driver_t*, gfx_driver_enum, (morva::string const& name)) \
    X(gfx, gfx, const char*, gfx_driver_name, (morva::r_driver_t* driver)) \
    X(gfx, gfx, int32_t, gfx_device_get_hw_state, (morva::r_device_t* device)) \
    X(gfx, gfx, morva::r_display_mode_t const*, gfx_get_desktop_mode, ()) \
    X(gfx, gfx, void, gfx_set_win_properties, (void* ignored, int32_t width, int32_t height)) \
    X(gfx, gfx, void, gfx_hw_flush, ()) \
    X(gfx, gfx, int32_t, gfx_get_texture_detail, ()) \
    X(gfx, gfx, float, gfx_get_anisotropy_factor, ()) \
    X(gfx, gfx, bool, gfx_quirks_enabled, ()) \
    X(gfx, gfx, morva::r_proto_t*, gfx_alloc_proto, ()) \
    X(gfx, gfx, void, gfx_free_proto, (morva::r_proto_t* proto)) \
    X(gfx, gfx, morva::r_packet_t*, gfx_alloc_packet, ()) \
    X(gfx, gfx, void, gfx_free_packet, (morva::r_packet_t* packet)) \
    X(gfx, gfx, morva::r_buffer_t*, gfx_alloc_buffer, (uint32_t size, uint32_t flags)) \
    X(gfx, gfx, morva::r_buffer_t*, gfx_get_default_buffer, ()) \
    X(gfx, gfx, void, gfx_free_buffer, (morva::r_buffer_t* buffer)) \
    X(gfx, gfx, void, gfx_cache_push, ()) \
    X(gfx, gfx, void, gfx_cache_pop, ()) \
    X(gfx, gfx, void*, gfx_cache_alloc, (uint32_t bytes)) \
    X(gfx, gfx, morva::r_proto_t*, gfx_cache_data, (morva::gfx_cache_data_t const* data)) \
    X(gfx, gfx, morva::r_proto_t*, gfx_bitmap, (morva::c_item_t* material, morva::rect_t const* rect, uint32_t colour)) \
    X(gfx, gfx, morva::r_proto_t*, gfx_sub_bitmap, (morva::c_item_t* material, morva::rect_t const* rect, morva::rect_t const* uv_rect, uint32_t colour)) \
    X(gfx, gfx, void, gfx_cache_sweep, ()) \
    X(gfx, gfx, morva::r_proto_t*, _gfx_sprite, ()) \
    X(gfx, gfx, morva::array_t<morva::parameter_packet_u*>*, ui_get_parameter_packet_array, ())

// _snd_create and _snd_create_oneshot have the same signature, so a mix-up of the two is caught
// neither by the compiler nor by the binder. The device count and index are signed here, unlike in
// the hw and gfx groups, so count - 1 is -1 with no devices instead of wrapping. The velocity of
// snd_listener is a bare float pointer whose length the signature does not tell. device_t is
// written with its inner scope, morva::sound, because the rows are expanded outside of it too.
#define MORVA_HOST_API_SND(X) \
    X(snd, snd, morva::sound_u*, _snd_create, (morva::string const& file, uint32_t flags, int32_t tag)) \
    X(snd, snd, morva::sound_u*, _snd_create_oneshot, (morva::string const& file, uint32_t flags, int32_t tag)) \
    X(snd, snd, void, snd_finish, ()) \
    X(snd, snd, void, snd_update_state, ()) \
    X(snd, snd, void, snd_enforce_attributes, ()) \
    X(snd, snd, void, snd_set_current_tag, (int32_t tag)) \
    X(snd, snd, float, snd_get_music_volume, ()) \
    X(snd, snd, float, snd_get_sfx_volume, ()) \
    X(snd, snd, bool, snd_is_accelerated, ()) \
    X(snd, snd, bool, snd_is_stereo_reversed, ()) \
    X(snd, snd, void, snd_listener, (morva::placement_t const* placement, float const* velocity)) \
    X(snd, snd, void, snd_rolloff_factor, (float factor)) \
    X(snd, snd, void, snd_distance_factor, (float factor)) \
    X(snd, snd, void, snd_def_mm_distances, (float minimum, float maximum)) \
    X(snd, snd, float, snd_get_length, ()) \
    X(snd, snd, int32_t, snd_device_count, ()) \
    X(snd, snd, morva::sound::device_t*, snd_device_get, (int32_t index)) \
    X(snd, snd, morva::sound::device_t*, snd_eval_devicestring, (const char* name)) \
    X(snd, snd, bool, snd_restart, ()) \
    X(snd, snd, int32_t, snd_device_info, ()) \
    X(snd, snd, bool, snd_init_devices, ()) \
    X(snd, snd, void, snd_shutdown_devices, ()) \
    X(snd, snd, void, snd_device_suspend, ()) \
    X(snd, snd, void, snd_device_revive, ()) \
    X(snd, snd, void, snd_device_shutdown, ()) \
    X(snd, snd, morva::sound::device_t*, snd_device_current, ())

// sys_version gives its results in the order kind, minor, major. All three are int32_t pointers,
// so passing major before minor compiles and swaps the two numbers. sys_get_time returns a double
// and should be kept in one: a float near 131072 has steps of 1/64, about 0.0156, so differences
// between close times would be lost. sys_get_lastdelta is a float already.
#define MORVA_HOST_API_SYS(X) \
    X(sys, sys, void, sys_init, ()) \
    X(sys, sys, void, sys_startup, ()) \
    X(sys, sys, void, sys_shutdown, ()) \
    X(sys, sys, void, sys_pause, (bool pause)) \
    X(sys, sys, void, sys_frame, ()) \
    X(sys, sys, const char*, sys_get_system_string, ()) \
    X(sys, sys, double, sys_get_time, ()) \
    X(sys, sys, float, sys_get_lastdelta, ()) \
    X(sys, sys, float, sys_rand, ()) \
    X(sys, sys, uint64_t, sys_get_random_seed, ()) \
    X(sys, sys, void, sys_version, (int32_t* kind, int32_t* minor, int32_t* major))

// process_add takes the process first and its parent second; both have the same type, so swapped
// arguments compile and ask for the opposite relation. The lock and unlock rows take no argument
// and return nothing, so a caller gets no token to hand back and must balance the calls by itself,
// on early returns as well. process_register_message_loop takes the argument before the callback,
// the reverse of what many C interfaces do.
#define MORVA_HOST_API_PROCESS(X) \
    X(process, process, morva::vprocess_t*, process_add, (morva::vprocess_t* process, morva::vprocess_t* parent)) \
    X(process, process, void, process_terminate_all, ()) \
    X(process, process, morva::vprocess_t*, process_get, (const char* name)) \
    X(process, process, morva::vprocess_t*, process_pid_get, (int32_t pid)) \
    X(process, process, morva::vprocess_t*, process_sleep, (morva::vprocess_t* process)) \
    X(process, process, morva::vprocess_t*, process_wakeup, (morva::vprocess_t* process)) \
    X(process, process, bool, process_store_cfg, (morva::string const& path)) \
    X(process, process, void, process_hw_lock, ()) \
    X(process, process, void, process_hw_unlock, ()) \
    X(process, process, void, process_mm_lock, ()) \
    X(process, process, void, process_mm_unlock, ()) \
    X(process, process, void, process_register_message_loop, (void* argument, morva::process_message_loop_t callback))

// These two rows are part of the bound list, so every module has the two pointers and two slot
// entries for them, but no group function of the binder fills them. They read as null until the
// module stores the result of host_api_lookup in them. message_history_get returns its entry by
// value, so module and host must agree on the entry's full layout, not just on a pointer to it.
#define MORVA_HOST_API_MESSAGE_HISTORY(X) \
    X(message_history, message_history, int32_t, message_history_count, ()) \
    X(message_history, message_history, morva::message_history_entry_t, message_history_get, (int32_t index))

// Rows here are declared for the host and counted in the total, but give the modules neither a
// pointer nor a slot. Moving a row from here into a group keeps the total at 256 and adds a
// pointer, a look-up and a slot to every module built afterwards. The family is still gfx, as it
// follows the name and not the binding.
#define MORVA_HOST_API_UNBOUND(X) \
    X(unbound, gfx, void, gfx_line_plain, ()) \
    X(unbound, gfx, void, gfx_line_strip, ()) \
    X(unbound, gfx, bool, gfx_mode_current, (void* ignored, morva::r_display_mode_t* mode))

// Every group a module holds pointers for, in table order: all rows but the unbound ones.
#define MORVA_HOST_API_BOUND(X) \
    MORVA_HOST_API_CMD(X) \
    MORVA_HOST_API_DLL(X) \
    MORVA_HOST_API_HW(X) \
    MORVA_HOST_API_INP(X) \
    MORVA_HOST_API_MM(X) \
    MORVA_HOST_API_NET(X) \
    MORVA_HOST_API_OSWINDOW(X) \
    MORVA_HOST_API_GFX(X) \
    MORVA_HOST_API_SND(X) \
    MORVA_HOST_API_SYS(X) \
    MORVA_HOST_API_PROCESS(X) \
    MORVA_HOST_API_MESSAGE_HISTORY(X)

// X is handed down by name: a function-like macro is not expanded until parentheses follow it, so
// it reaches the rows intact. A new group list must be added to the bound list above, or its group
// function in the binder would assign to pointers that were never declared. Listed there, it
// reaches this table by itself. The bound list brings 253 rows and the unbound one 3.
#define MORVA_HOST_API_TABLE(X) \
    MORVA_HOST_API_BOUND(X) \
    MORVA_HOST_API_UNBOUND(X)

namespace morva::host_api {

// The number of exported functions; the binder's lists and the host's exports both
// come from the rows above, so this is the one place the total is fixed.
#define MORVA_HOST_API_COUNT_ROW(group, family, ret, name, params) +1
// Each row turns into +1, and the leading 0 gives the sum a first operand, so the expression
// becomes 0 +1 +1 and so on. By group, in table order: 15 + 6 + 8 + 44 + 18 + 27 + 18 + 66 + 26 +
// 11 + 12 + 2 + 3 = 256. Being inline and constexpr, it can stand in a header that many sources
// include and still be used at compile time.
inline constexpr unsigned function_count = 0 MORVA_HOST_API_TABLE(MORVA_HOST_API_COUNT_ROW);
#undef MORVA_HOST_API_COUNT_ROW
// Adding or removing a row stops the build of each source that includes this header until the
// number here is changed as well. It checks the count alone: a renamed row, a changed parameter or
// one row exchanged for another still passes. Since the binder looks names up as text and casts
// the address to the row's type, a module built with different parameters than the host would bind
// without complaint and fail in the call.
static_assert(function_count == 256, "the host exports exactly 256 functions");

}  // namespace morva::host_api
