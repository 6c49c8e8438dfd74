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
  # bin/demo finds its music in ../share/demo/ from where it lies.
  install(TARGETS demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/resources/music.mid DESTINATION ${CMAKE_INSTALL_DATADIR}/demo)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  set(CPACK_GENERATOR TGZ DEB)
endif()

set(CPACK_PACKAGE_NAME demo)
set(CPACK_PACKAGE_VENDOR "The DirectDraw Demo authors")
set(CPACK_PACKAGE_CONTACT "The DirectDraw Demo authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Five classic effects drawn pixel by pixel into a 320 x 200 picture, stretched into a window, with MIDI music.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_INSTALL_DIRECTORY demo)
set(CPACK_STRIP_FILES ON)

# Debian: the libraries the program links (found by dpkg-shlibdeps, so SDL2
# and FluidSynth with their versions) and a General MIDI soundfont, which the
# music needs and no library names.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fluid-soundfont-gm | timgm6mb-soundfont")

include(CPack)
