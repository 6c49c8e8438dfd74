# The music tools given an option: --help prints the usage and exits 0, any
# other option exits 2, and neither writes a file named after it.
#   cmake -DTOOL=PATH -DWORK=DIR -P tool_options.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
foreach(option --help --bogus)
  execute_process(COMMAND "${TOOL}" ${option} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(option STREQUAL "--help")
    if(NOT code EQUAL 0 OR NOT out MATCHES "^usage: ")
      message(FATAL_ERROR "${TOOL} --help: exit ${code}, output '${out}'")
    endif()
  elseif(NOT code EQUAL 2 OR NOT err MATCHES "^usage: ")
    message(FATAL_ERROR "${TOOL} ${option}: exit ${code}, errors '${err}'")
  endif()
endforeach()
file(GLOB written "${WORK}/*")
if(written)
  message(FATAL_ERROR "${TOOL} wrote ${written}")
endif()
