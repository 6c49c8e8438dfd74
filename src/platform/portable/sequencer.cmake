# The MCI sequencer plays through FluidSynth: in the browser the page's own
# FluidSynth (web/), elsewhere the system's library.
if(EMSCRIPTEN)
  include(${PROJECT_SOURCE_DIR}/web/synth.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
target_link_libraries(demo_portable PRIVATE PkgConfig::FLUIDSYNTH)
