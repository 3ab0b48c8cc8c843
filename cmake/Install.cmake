# cmake --install <build> --prefix <any>, laid out as the file-system standard
# puts a program's files (cmake/InstallLayout.cmake): the programs and what they
# load in <prefix>/lib/orvane, the data in <prefix>/share/orvane, the vendor
# settings file in <prefix>/etc/orvane (/etc/orvane for /usr), links in
# <prefix>/bin, and the desktop's own places in <prefix>/share: desktop entry,
# MIME package, AppStream metainfo, icons, man pages, the package's documents.
# cpack -G DEB in the build folder packs the same under /usr (the package's
# parts: cmake/package/).
include_guard(GLOBAL)
include(InstallLayout)

set(ORV_INSTALL_TARGETS orv32 VLTL stackbar32 bullseye32 imgread32 ImgPaneCtrl orv-devsim orv-regsvr)
foreach(target IN LISTS ORV_INSTALL_TARGETS)
  if(NOT TARGET ${target})
    message(STATUS "Install: no target ${target}, so the install leaves it out")
    list(REMOVE_ITEM ORV_INSTALL_TARGETS ${target})
  endif()
endforeach()
install(TARGETS ${ORV_INSTALL_TARGETS}
  RUNTIME DESTINATION ${ORV_INSTALL_DIR}
  LIBRARY DESTINATION ${ORV_INSTALL_DIR})

# What data/ copies beside the program in the build goes into the data folder,
# but the vendor settings file, which a reseller edits, goes where an upgrade
# keeps it.
file(GLOB ORV_INSTALL_DATA LIST_DIRECTORIES false CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*)
list(FILTER ORV_INSTALL_DATA EXCLUDE REGEX "/(CMakeLists\\.txt|Orvane\\.INI)$")
install(FILES ${ORV_INSTALL_DATA} DESTINATION ${ORV_DATA_INSTALL_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc/guide DESTINATION ${ORV_DATA_INSTALL_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/devsim/profiles ${PROJECT_SOURCE_DIR}/tools/devsim/pictures
  DESTINATION ${ORV_DATA_INSTALL_DIR}/devsim)
# The prefix is known only now (cmake --install --prefix); framework/InstallPaths
# finds the file by the same rule.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(etc /etc/orvane)
  else()
    set(etc \"\${CMAKE_INSTALL_PREFIX}/etc/orvane\")
  endif()
  file(INSTALL \"${PROJECT_SOURCE_DIR}/data/Orvane.INI\" DESTINATION \"\${etc}\")")

# The desktop's own places.
set(ORV_APP_ID com.veltrane.orvane)
string(TIMESTAMP ORV_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${PROJECT_SOURCE_DIR}/data/desktop/orv32.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/package/${ORV_APP_ID}.metainfo.xml @ONLY)
# The desktop entry names the program by its installed path
# (cmake/InstallDesktopEntry.cmake, run once the prefix is known).
install(CODE "
  set(ORV_DESKTOP_ENTRY \"${PROJECT_SOURCE_DIR}/data/orv32.desktop\")
  set(ORV_DESKTOP_STAGE \"${CMAKE_BINARY_DIR}/package/applications\")
  set(ORV_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(ORV_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake)
install(FILES ${PROJECT_SOURCE_DIR}/data/orv32.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${CMAKE_BINARY_DIR}/package/${ORV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The icon at each size data/desktop/make_icons.py draws, and drawn to scale.
file(GLOB ORV_ICON_SIZES LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}/data/desktop/icons
  CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/desktop/icons/*)
foreach(size IN LISTS ORV_ICON_SIZES)
  install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/icons/${size}/orv32.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/orv32.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# bin/orv32 and bin/orv-devsim lead into the program's folder; the programs
# find that folder through the link (/proc/self/exe).
file(RELATIVE_PATH ORV_BIN_TO_PROGRAMS /${CMAKE_INSTALL_BINDIR} /${ORV_INSTALL_DIR})
foreach(program orv32 orv-devsim)
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(CREATE_LINK \"${ORV_BIN_TO_PROGRAMS}/${program}\" \"\${bin}/${program}\" SYMBOLIC)
    message(STATUS \"Installing: \${bin}/${program} -> ${ORV_BIN_TO_PROGRAMS}/${program}\")")
endforeach()

include(Package)

# Last, once every file is in place: the desktop's databases of a live prefix
# (cmake/InstallDesktopRefresh.cmake; a DESTDIR install leaves them alone).
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallDesktopRefresh.cmake)
