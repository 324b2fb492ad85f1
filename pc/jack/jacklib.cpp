/*
 * Loads libjack once at run time and resolves each function the program uses into a static table.
 * If the library or any symbol is missing, the handle is closed and null is returned, so callers
 * see either a complete table or nothing. jackLib caches the result in a function-local static,
 * which C++ initializes only once even when first calls happen at the same time.
 */
#include "pc/jack/jacklib.h"

#include <dlfcn.h>

namespace {

// Stores the symbol cast to the member's pointer type; returns false when the symbol is absent.
template <typename F> bool bind(void* lib, F& fn, const char* name) {
    fn = reinterpret_cast<F>(dlsym(lib, name));
    return fn != nullptr;
}

void quiet(const char*) {}

const TJackLib* load() {
    void* lib = dlopen("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    // When a symbol is missing, this partly bound table cannot be reached, because null is
    // returned.
    static TJackLib j;
    const bool ok =
        bind(lib, j.client_open, "jack_client_open") &&
        bind(lib, j.client_close, "jack_client_close") &&
        bind(lib, j.get_client_name, "jack_get_client_name") &&
        bind(lib, j.activate, "jack_activate") && bind(lib, j.deactivate, "jack_deactivate") &&
        bind(lib, j.set_process_callback, "jack_set_process_callback") &&
        bind(lib, j.set_xrun_callback, "jack_set_xrun_callback") &&
        bind(lib, j.on_shutdown, "jack_on_shutdown") &&
        bind(lib, j.get_sample_rate, "jack_get_sample_rate") &&
        bind(lib, j.get_buffer_size, "jack_get_buffer_size") &&
        bind(lib, j.set_buffer_size, "jack_set_buffer_size") &&
        bind(lib, j.port_register, "jack_port_register") &&
        bind(lib, j.port_unregister, "jack_port_unregister") &&
        bind(lib, j.port_get_buffer, "jack_port_get_buffer") &&
        bind(lib, j.port_name, "jack_port_name") &&
        bind(lib, j.port_by_name, "jack_port_by_name") &&
        bind(lib, j.port_flags, "jack_port_flags") && bind(lib, j.get_ports, "jack_get_ports") &&
        bind(lib, j.connect, "jack_connect") && bind(lib, j.free, "jack_free") &&
        bind(lib, j.last_frame_time, "jack_last_frame_time") &&
        bind(lib, j.frame_time, "jack_frame_time") &&
        bind(lib, j.midi_get_event_count, "jack_midi_get_event_count") &&
        bind(lib, j.midi_event_get, "jack_midi_event_get") &&
        bind(lib, j.midi_clear_buffer, "jack_midi_clear_buffer") &&
        bind(lib, j.midi_event_write, "jack_midi_event_write");
    if (!ok) {
        dlclose(lib);
        return nullptr;
    }
    using TReport = void (*)(void (*)(const char*));
    // The error and info hooks are optional: each is installed only when the library exports it,
    // and a missing one does not make loading fail.
    if (auto setError = reinterpret_cast<TReport>(dlsym(lib, "jack_set_error_function")))
        setError(&quiet);
    if (auto setInfo = reinterpret_cast<TReport>(dlsym(lib, "jack_set_info_function")))
        setInfo(&quiet);
    return &j; // kept loaded for the life of the process
}

} // namespace

const TJackLib* jackLib() {
    static const TJackLib* lib = load();
    return lib;
}
