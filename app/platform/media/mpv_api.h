/*
 * Forwards calls to libmpv through a table of function pointers filled at run time. Each inline
 * wrapper fetches the table with api(), which runs the library load if it has not happened yet,
 * then calls the pointer of the matching mpv_ name with its arguments unchanged. Results come back
 * unchanged too, so the int ones keep mpv's convention of negative values for errors, which
 * error_string() turns into text.
 */
#pragma once

// libmpv's client and render API reached through the entry points MpvLibrary resolved. Include
// this in .cpp files in place of calling the mpv_* functions directly: Mpv::create() calls
// mpv_create() of the loaded library. MpvLibrary::load() must have succeeded first.

#include <mpv/client.h>
#include <mpv/render.h>

namespace Mpv {

struct Api
{
// The entry list is included with this macro defined, so each entry becomes one function pointer
// field: the entry mpv_create gives a field mpv_create that returns mpv_handle *. The loader
// includes the same list to fill the fields, so a new entry is declared and resolved from one
// place.
#define LURO_MPV_ENTRY(name, result, ...) result (*name)(__VA_ARGS__) = nullptr;
#include "platform/media/mpv_entries.inc"
#undef LURO_MPV_ENTRY
};

// One table serves the whole process. After a failed load some or all of its pointers are null and
// must not be called, so check MpvLibrary::load() before using the wrappers.
const Api &api();

inline unsigned long client_api_version() { return api().mpv_client_api_version(); }
inline const char *error_string(int error) { return api().mpv_error_string(error); }
inline mpv_handle *create() { return api().mpv_create(); }
inline int initialize(mpv_handle *ctx) { return api().mpv_initialize(ctx); }
inline void terminate_destroy(mpv_handle *ctx) { api().mpv_terminate_destroy(ctx); }
inline int set_option(mpv_handle *ctx, const char *name, mpv_format format, void *data)
{
    return api().mpv_set_option(ctx, name, format, data);
}
inline int set_option_string(mpv_handle *ctx, const char *name, const char *data)
{
    return api().mpv_set_option_string(ctx, name, data);
}
inline int command_async(mpv_handle *ctx, uint64_t id, const char **args)
{
    return api().mpv_command_async(ctx, id, args);
}
inline int command_node_async(mpv_handle *ctx, uint64_t id, mpv_node *args)
{
    return api().mpv_command_node_async(ctx, id, args);
}
inline int set_property_async(mpv_handle *ctx, uint64_t id, const char *name, mpv_format format, void *data)
{
    return api().mpv_set_property_async(ctx, id, name, format, data);
}
inline int get_property_async(mpv_handle *ctx, uint64_t id, const char *name, mpv_format format)
{
    return api().mpv_get_property_async(ctx, id, name, format);
}
inline int observe_property(mpv_handle *ctx, uint64_t id, const char *name, mpv_format format)
{
    return api().mpv_observe_property(ctx, id, name, format);
}
inline int request_log_messages(mpv_handle *ctx, const char *level)
{
    return api().mpv_request_log_messages(ctx, level);
}
inline mpv_event *wait_event(mpv_handle *ctx, double timeout) { return api().mpv_wait_event(ctx, timeout); }
inline void set_wakeup_callback(mpv_handle *ctx, void (*cb)(void *), void *d)
{
    api().mpv_set_wakeup_callback(ctx, cb, d);
}
inline int render_context_create(mpv_render_context **res, mpv_handle *mpv, mpv_render_param *params)
{
    return api().mpv_render_context_create(res, mpv, params);
}
inline void render_context_set_update_callback(mpv_render_context *ctx, mpv_render_update_fn callback,
                                               void *callback_ctx)
{
    api().mpv_render_context_set_update_callback(ctx, callback, callback_ctx);
}
inline uint64_t render_context_update(mpv_render_context *ctx) { return api().mpv_render_context_update(ctx); }
inline int render_context_render(mpv_render_context *ctx, mpv_render_param *params)
{
    return api().mpv_render_context_render(ctx, params);
}
inline void render_context_free(mpv_render_context *ctx) { api().mpv_render_context_free(ctx); }

} // namespace Mpv
