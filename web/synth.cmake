# Included by the sequencer's CMake in the browser build: FluidSynth's calls
# go to the page's FluidSynth module.
add_library(demo_web_synth STATIC ${PROJECT_SOURCE_DIR}/src/platform/host/web/web_synth.cpp)
target_include_directories(demo_web_synth PUBLIC ${PROJECT_SOURCE_DIR}/src/platform/host/web/fluidsynth)
target_link_libraries(demo_portable PRIVATE demo_web_synth)
