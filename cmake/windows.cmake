# The Windows program: the system code built against the system's own Win32,
# GDI, DirectDraw and MCI, with the pictures and the accelerator table as
# resources. Included from src/ after the program's layers are defined.
enable_language(RC)

set(DEMO_RC ${PROJECT_SOURCE_DIR}/resources/demo.rc)

# The resource script must name the same pictures under the same ids as the
# portable embedding, so that both builds show the same thing.
file(READ ${DEMO_RC} demo_rc_text)
set(demo_rc_depends)
foreach(item IN LISTS DEMO_BITMAPS)
  string(REPLACE ":" ";" parts "${item}")
  list(GET parts 0 id)
  list(GET parts 2 path)
  get_filename_component(name "${path}" NAME)
  string(REPLACE "." "\\." name_re "${name}")
  if(NOT demo_rc_text MATCHES "(^|\n)${id}[ \t]+BITMAP[ \t]+\"${name_re}\"")
    message(FATAL_ERROR "resources/demo.rc lacks: ${id} BITMAP \"${name}\"")
  endif()
  list(APPEND demo_rc_depends ${path})
endforeach()
set_source_files_properties(${DEMO_RC} PROPERTIES OBJECT_DEPENDS "${demo_rc_depends}")

# WIN32: a GUI-subsystem program, no console window.
add_executable(demo WIN32 ${CMAKE_CURRENT_SOURCE_DIR}/program/driver/main.cpp ${DEMO_RC})
# The resource compiler finds the bitmap files through the include path.
target_include_directories(demo PRIVATE ${PROJECT_SOURCE_DIR}/resources)

target_link_libraries(demo PRIVATE demo_system)

if(MSVC)
  # The program's entry is main(); static run time, no redistributable needed.
  target_link_options(demo PRIVATE /ENTRY:mainCRTStartup)
  set_property(TARGET demo_runtime demo_presentation demo_music demo_scenes demo_torus demo_driver demo PROPERTY
               MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # The compiler's run time (libgcc, libstdc++, winpthread) goes into the
  # program, which then needs only the system DLLs.
  target_link_options(demo PRIVATE -static -static-libgcc -static-libstdc++)
endif()

demo_copy_music(demo)
