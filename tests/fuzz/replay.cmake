# The fuzz targets as plain tests of the main build: each replays its committed corpus once, with
# the main build's compiler and warnings. Included from tests/CMakeLists.txt.
set(SPARVANE_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

function(sparvane_fuzz_replay name source)
  add_executable(${name}_replay ${SPARVANE_FUZZ_DIR}/${source} ${SPARVANE_FUZZ_DIR}/replay_main.cpp)
  target_include_directories(${name}_replay PRIVATE ${SPARVANE_FUZZ_DIR})
  target_link_libraries(${name}_replay PRIVATE ${ARGN})
  sparvane_warnings(${name}_replay)
  sparvane_widget_free(${name}_replay)
  set_property(GLOBAL APPEND PROPERTY SPARVANE_WIDGET_FREE_PROGRAMS ${name}_replay)
  add_test(NAME fuzzreplay_${name} COMMAND ${name}_replay ${SPARVANE_FUZZ_DIR}/corpus/${name})
  set_tests_properties(fuzzreplay_${name} PROPERTIES TIMEOUT 120 LABELS fuzz)
endfunction()

sparvane_fuzz_replay(time_reply time_reply_fuzz.cpp sparvane_timesync)
sparvane_fuzz_replay(schedule schedule_fuzz.cpp sparvane_beacon_schedule)
sparvane_fuzz_replay(ntp_reply ntp_reply_fuzz.cpp sparvane_timesync)
sparvane_fuzz_replay(locator locator_fuzz.cpp sparvane_locator)
sparvane_fuzz_replay(audio_file audio_file_fuzz.cpp sparvane_audio)
