# The install's folders, known before the libraries are built: the programs find
# their data and configuration relative to their own folder (framework/InstallPaths).
#   <prefix>/lib/orvane        the programs, their libraries and plugin
#   <prefix>/share/orvane      architecture-independent data: device data and
#                              compatibility files, pictures, user guide, the
#                              simulator's profiles and pictures
#   <prefix>/etc/orvane        the vendor settings file (/etc/orvane for /usr)
include_guard(GLOBAL)
include(GNUInstallDirs)

set(ORV_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/orvane)
set(ORV_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/orvane)
file(RELATIVE_PATH ORV_DATA_FROM_PROGRAMS /${ORV_INSTALL_DIR} /${ORV_DATA_INSTALL_DIR})
file(RELATIVE_PATH ORV_PREFIX_FROM_PROGRAMS /${ORV_INSTALL_DIR} /)
string(REGEX REPLACE "/$" "" ORV_PREFIX_FROM_PROGRAMS "${ORV_PREFIX_FROM_PROGRAMS}")
