# The SDL2 host: the real window, keyboard, clock and sound off Windows.
# Included by src/CMakeLists.txt; defines host_sdl.
# Found globally, so the SDL benchmarks (bench/sdl) link the same target.
find_package(SDL2 CONFIG QUIET GLOBAL)
if(TARGET SDL2::SDL2)
  set(DEMO_SDL2_TARGET SDL2::SDL2 CACHE INTERNAL "SDL2 as the host links it")
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
  set(DEMO_SDL2_TARGET PkgConfig::SDL2 CACHE INTERNAL "SDL2 as the host links it")
endif()
find_package(X11 QUIET)

set(_sdl_host_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(host_sdl STATIC
  ${_sdl_host_dir}/sdl_host.cpp
  ${_sdl_host_dir}/sdl_keys.cpp
  ${_sdl_host_dir}/sdl_stretch.cpp
  ${_sdl_host_dir}/sdl_x11.cpp
  ${_sdl_host_dir}/sdl_xshm.cpp)
target_include_directories(host_sdl PUBLIC ${_sdl_host_dir})
# SDL stays behind the seam: its headers are private to the host.
target_link_libraries(host_sdl PRIVATE ${DEMO_SDL2_TARGET})
if(X11_FOUND)
  target_compile_definitions(host_sdl PRIVATE DEMO_HOST_X11)
  target_link_libraries(host_sdl PRIVATE X11::X11)
  if(X11_XShm_FOUND AND TARGET X11::Xext)
    target_compile_definitions(host_sdl PRIVATE DEMO_HOST_XSHM)
    target_link_libraries(host_sdl PRIVATE X11::Xext)
  endif()
endif()
