# Refreshes the desktop's databases of a live prefix once everything is in
# place, so that the file manager knows the TDX type and the program for bitmap
# and TDX files at once: the MIME database, the desktop entries' MIME cache and
# the icon cache, each where its tool is installed. A staged install (DESTDIR
# set, as a package is made) leaves them alone: the package's triggers refresh
# the system's databases where it is installed.
# Run by cmake --install (install(SCRIPT) in cmake/Install.cmake), which sets
# ORV_DATADIR first.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  message(STATUS "Staged in DESTDIR: the desktop's databases are left to the package's triggers")
  return()
endif()
set(share "${CMAKE_INSTALL_PREFIX}/${ORV_DATADIR}")

# Runs tool with its arguments on <share>/folder when both are there.
function(orv_refresh folder tool)
  find_program(found ${tool} NO_CACHE)
  if(NOT found OR NOT IS_DIRECTORY "${share}/${folder}")
    return()
  endif()
  message(STATUS "Refreshing: ${share}/${folder} (${tool})")
  execute_process(COMMAND "${found}" ${ARGN} "${share}/${folder}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(WARNING "${tool} ${share}/${folder} failed (${result}): the desktop sees the new files once it runs")
  endif()
endfunction()

orv_refresh(mime update-mime-database)
orv_refresh(applications update-desktop-database -q)
# -t: the hicolor folder of a prefix may have no index.theme of its own.
orv_refresh(icons/hicolor gtk-update-icon-cache -q -t -f)
