# Run by cpack on the staged install before it packs (CPACK_PRE_BUILD_SCRIPTS):
# every binary stripped as Debian strips a package's (dh_strip), the
# compiler's .comment and .note sections gone with the symbols, shared
# libraries to what their users link against.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_SYMLINK "${path}")
    continue()
  endif()
  file(READ "${path}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  set(options --remove-section=.comment --remove-section=.note)
  if(path MATCHES "\\.so(\\.[0-9]+)*$")
    list(APPEND options --strip-unneeded)
  endif()
  execute_process(COMMAND "${CPACK_ORV_STRIP}" ${options} "${path}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip ${path} failed")
  endif()
endforeach()
