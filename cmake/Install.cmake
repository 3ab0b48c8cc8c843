# cmake --install <build> --prefix <any>: the program's folder <prefix>/lib/orvane
# holds orv32 with everything it finds beside itself (its libraries through RPATH
# $ORIGIN, the decoder and display control it loads, the data files, the user
# guide) and the device simulator with its profiles and pictures; <prefix>/bin
# links the two programs; <prefix>/share has the desktop entry, the MIME package
# and the icon. cpack -G DEB in the build folder packs the same under /usr.
include_guard(GLOBAL)
include(GNUInstallDirs)

set(ORV_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/orvane)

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

# What data/ copies beside the program in the build goes beside it here too.
file(GLOB ORV_INSTALL_DATA CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*)
list(FILTER ORV_INSTALL_DATA EXCLUDE REGEX "/CMakeLists\\.txt$")
install(FILES ${ORV_INSTALL_DATA} DESTINATION ${ORV_INSTALL_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc/guide DESTINATION ${ORV_INSTALL_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/devsim/profiles ${PROJECT_SOURCE_DIR}/tools/devsim/pictures
  DESTINATION ${ORV_INSTALL_DIR}/devsim)

# The desktop's own places.
install(FILES ${PROJECT_SOURCE_DIR}/data/orv32.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/orv32.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${PROJECT_SOURCE_DIR}/data/orv32.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)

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

set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "Veltrane Systems")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Workbench for serial-port barcode scanners and imagers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvane developers <orvane@localhost>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The shared libraries the programs link decide the package's dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
include(CPack)
