# A manual page from a built program's own --help and --version and a short
# roff text of its own, so that the help and the manual cannot drift apart.
# Run as a script:
#   cmake -DPROGRAM=... -DNAME=demo -DSECTION=6 -DTEXT=packaging/demo.6.roff -DOUT=demo.6 -P manpage.cmake
# TEXT holds the NAME line's summary on its first line, then roff for the
# description; a line `@HELP@` stands where the help goes (as it prints,
# in a no-fill block), and the rest follows it.
foreach(var PROGRAM NAME SECTION TEXT OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "manpage.cmake: ${var} is not set")
  endif()
endforeach()

foreach(what help version)
  execute_process(COMMAND ${PROGRAM} --${what} OUTPUT_VARIABLE ${what} ERROR_VARIABLE error
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR "${${what}}" STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --${what} failed (${status}): ${error}")
  endif()
endforeach()
string(STRIP "${version}" version)

# Roff reads a backslash as an escape and a leading dot or quote as a
# request; a hyphen in an option is a minus sign.
function(roff_escape out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

roff_escape(help "${help}")
string(REGEX REPLACE "\n+$" "" help "${help}")
roff_escape(version "${version}")

file(READ ${TEXT} own)
string(FIND "${own}" "\n" eol)
string(SUBSTRING "${own}" 0 ${eol} summary)
math(EXPR eol "${eol} + 1")
string(SUBSTRING "${own}" ${eol} -1 own)
string(FIND "${own}" "@HELP@\n" at)
if(at LESS 0)
  message(FATAL_ERROR "${TEXT} has no @HELP@ line")
endif()
string(TOUPPER "${NAME}" title)
string(REPLACE "-" "\\-" name_roff "${NAME}")
set(help_block ".PP\n.nf\n${help}\n.fi\n")
string(REPLACE "@HELP@\n" "${help_block}" own "${own}")

get_filename_component(text_name ${TEXT} NAME)
file(WRITE ${OUT}
  ".\\\" Made by cmake/manpage.cmake from ${NAME} --help and packaging/${text_name}; edit those.\n"
  ".TH ${title} ${SECTION} \"\" \"${version}\"\n"
  ".SH NAME\n${name_roff} \\- ${summary}\n"
  "${own}")
