# What `cmake --install` puts where, and the packages made of it
# (`cmake --build <dir> --target package`): a .tar.gz and a .deb off
# Windows, a .zip of the Windows program.
include(GNUInstallDirs)

if(WIN32)
  # The Windows program opens music.mid in its working directory: both side
  # by side, at the top of the archive.
  install(TARGETS demo RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/music.mid ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  set(CPACK_GENERATOR ZIP)
else()
  # bin/demo and bin/demo-render find the music in ../share/demo/ from
  # where they lie; the desktop's files are packaging/'s.
  install(TARGETS demo demo-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/resources/music.mid DESTINATION ${CMAKE_INSTALL_DATADIR}/demo)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  # The compilers' version notes, which Debian's own programs leave out too.
  if(CMAKE_OBJCOPY)
    install(CODE "foreach(program demo demo-render)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
    endforeach()")
  endif()
  set(CPACK_GENERATOR TGZ DEB)
endif()

set(CPACK_PACKAGE_NAME demo)
set(CPACK_PACKAGE_VENDOR "The DirectDraw Demo authors")
set(CPACK_PACKAGE_CONTACT "The DirectDraw Demo authors")
# Debian's way: a synopsis without an article.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-running software-rendered graphics demonstration")
set(CPACK_PACKAGE_DESCRIPTION
    "Five classic effects drawn pixel by pixel into a 320 x 200 picture, stretched into a window, with MIDI music.")
# The Debian description's body, in lines of at most 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Five effects, a bump-mapped light, copper bars, blobs, a textured torus and
a tunnel, each drawn pixel by pixel into a 320 x 200 picture and stretched
to a window of the screen's shape, with General MIDI music played through
FluidSynth. The run takes about a minute and a half and ends by itself;
Alt+Enter switches to the full screen and back.
.
demo-render, also in the package, records the run without a screen to PNG
pictures, an animated picture or a video with the music.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_INSTALL_DIRECTORY demo)
set(CPACK_STRIP_FILES ON)

# Debian: the libraries the program links (found by dpkg-shlibdeps, so SDL2
# and FluidSynth with their versions) and a General MIDI soundfont, which the
# music needs and no library names.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The programs are no game: a graphics demonstration and its recorder.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fluid-soundfont-gm | timgm6mb-soundfont")
# demo-render makes videos and animated pictures through the ffmpeg program.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)

include(CPack)
