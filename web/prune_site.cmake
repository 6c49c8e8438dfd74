# Removes from the page's folder what the build no longer puts there (a file
# an older build made), so that the folder is what it weighs when copied.
#   cmake -DSITE=DIR -DKEEP=name;name;... -P prune_site.cmake
cmake_policy(SET CMP0057 NEW)  # IN_LIST
file(GLOB present RELATIVE ${SITE} ${SITE}/*)
foreach(name IN LISTS present)
  if(NOT name IN_LIST KEEP)
    file(REMOVE_RECURSE ${SITE}/${name})
    message(STATUS "removed ${name}, which the page no longer has")
  endif()
endforeach()
