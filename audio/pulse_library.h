#pragma once

#include "on_demand_library.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

// The libpulse functions the program calls. The program does not link libpulse: it is opened when
// listening first starts (or the list of inputs is first asked for), so that the clock alone never
// loads it.
#define SPARVANE_PULSE_FUNCTIONS(F) \
    F(pa_context_connect) \
    F(pa_context_disconnect) \
    F(pa_context_errno) \
    F(pa_context_get_source_info_list) \
    F(pa_context_get_state) \
    F(pa_context_new) \
    F(pa_context_set_state_callback) \
    F(pa_context_unref) \
    F(pa_gettimeofday) \
    F(pa_operation_unref) \
    F(pa_stream_connect_record) \
    F(pa_stream_disconnect) \
    F(pa_stream_drop) \
    F(pa_stream_get_device_name) \
    F(pa_stream_get_latency) \
    F(pa_stream_get_state) \
    F(pa_stream_new) \
    F(pa_stream_peek) \
    F(pa_stream_readable_size) \
    F(pa_stream_set_read_callback) \
    F(pa_stream_set_state_callback) \
    F(pa_stream_unref) \
    F(pa_strerror) \
    F(pa_threaded_mainloop_free) \
    F(pa_threaded_mainloop_get_api) \
    F(pa_threaded_mainloop_lock) \
    F(pa_threaded_mainloop_new) \
    F(pa_threaded_mainloop_start) \
    F(pa_threaded_mainloop_stop) \
    F(pa_threaded_mainloop_unlock) \
    F(pa_timeval_add) \
    F(pa_usec_to_bytes)

struct PulseLibrary
{
    SPARVANE_PULSE_FUNCTIONS(SPARVANE_LIBRARY_FUNCTION)
};

// libpulse, opened on the first call from any thread; nullptr when it cannot be opened.
[[nodiscard]] const PulseLibrary *pulseLibrary();
