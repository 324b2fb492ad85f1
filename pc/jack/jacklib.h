// libjack, loaded at run time (dlopen of libjack.so.0), so that the program starts
// and plays through ALSA on machines without JACK. The header declarations are used
// for the types only; nothing links against libjack.
//
// Thread: jackLib() may be called from any thread; the first call loads the library.
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

struct TJackLib {
    decltype(&jack_client_open) client_open;
    decltype(&jack_client_close) client_close;
    decltype(&jack_get_client_name) get_client_name;
    decltype(&jack_activate) activate;
    decltype(&jack_deactivate) deactivate;
    decltype(&jack_set_process_callback) set_process_callback;
    decltype(&jack_set_xrun_callback) set_xrun_callback;
    decltype(&jack_on_shutdown) on_shutdown;
    decltype(&jack_get_sample_rate) get_sample_rate;
    decltype(&jack_get_buffer_size) get_buffer_size;
    decltype(&jack_set_buffer_size) set_buffer_size;
    decltype(&jack_port_register) port_register;
    decltype(&jack_port_unregister) port_unregister;
    decltype(&jack_port_get_buffer) port_get_buffer;
    decltype(&jack_port_name) port_name;
    decltype(&jack_port_by_name) port_by_name;
    decltype(&jack_port_flags) port_flags;
    decltype(&jack_get_ports) get_ports;
    decltype(&jack_connect) connect;
    decltype(&jack_free) free;
    decltype(&jack_last_frame_time) last_frame_time;
    decltype(&jack_frame_time) frame_time;
    decltype(&jack_midi_get_event_count) midi_get_event_count;
    decltype(&jack_midi_event_get) midi_event_get;
    decltype(&jack_midi_clear_buffer) midi_clear_buffer;
    decltype(&jack_midi_event_write) midi_event_write;
};

// Loading also silences libjack's own messages (a missing server is normal here).

// The loaded library, or null when libjack.so.0 is missing or lacks a function.
const TJackLib* jackLib();
