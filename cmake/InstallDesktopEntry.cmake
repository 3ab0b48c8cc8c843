# Installs the desktop entry with Exec and TryExec naming <prefix>/bin/orv32,
# so the desktop shows the program whether or not <prefix>/bin is on PATH.
# Run by cmake --install (install(SCRIPT) in cmake/Install.cmake), which sets
# ORV_DESKTOP_ENTRY, ORV_DESKTOP_STAGE, ORV_BINDIR and ORV_DATADIR first.
set(program "${CMAKE_INSTALL_PREFIX}/${ORV_BINDIR}/orv32")
# A string value escapes '\'; Exec's argument is quoted where it holds more than
# plain characters, with '"', '`', '$' and '\' escaped inside the quotes, and
# '%' doubled, as the Desktop Entry rules say.
string(REPLACE "\\" "\\\\" value "${program}")
set(exec "${value}")
if(NOT program MATCHES "^[A-Za-z0-9/._+,=-]+$")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${program}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(exec "\"${quoted}\"")
endif()
file(READ "${ORV_DESKTOP_ENTRY}" entry)
string(REPLACE "\nExec=orv32 " "\nExec=${exec} " entry "${entry}")
string(REPLACE "\nTryExec=orv32\n" "\nTryExec=${value}\n" entry "${entry}")
file(WRITE "${ORV_DESKTOP_STAGE}/orv32.desktop" "${entry}")
file(INSTALL "${ORV_DESKTOP_STAGE}/orv32.desktop" DESTINATION "${CMAKE_INSTALL_PREFIX}/${ORV_DATADIR}/applications")
