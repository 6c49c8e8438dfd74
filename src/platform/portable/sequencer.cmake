# The MCI sequencer plays through FluidSynth.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
target_link_libraries(demo_portable PRIVATE PkgConfig::FLUIDSYNTH)
