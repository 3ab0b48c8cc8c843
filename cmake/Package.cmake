# The Debian package of the install (cpack -G DEB) and the documents an install
# carries beside it: man pages, copyright, changelog. scripts/package.sh builds
# the Release package and holds it to lintian.
include_guard(GLOBAL)
include(InstallLayout)

set(ORV_PACKAGE_MAINTAINER "Orvane developers <orvane@veltrane.example>"
    CACHE STRING "The package's maintainer, \"Name <address>\": set it to the publisher's own")

# Man pages with the version and date of the build, compressed as the
# distribution ships them (reproducibly: no name or time in the header).
set(ORV_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
set(ORV_MAN_OUTPUTS)
foreach(page orv32.1 orv-devsim.1)
  configure_file(${PROJECT_SOURCE_DIR}/doc/man/${page} ${ORV_PACKAGE_DIR}/${page} @ONLY)
  add_custom_command(OUTPUT ${ORV_PACKAGE_DIR}/${page}.gz
    COMMAND sh -c "gzip -9n -c \"$0\" >\"$1\"" ${ORV_PACKAGE_DIR}/${page} ${ORV_PACKAGE_DIR}/${page}.gz
    DEPENDS ${ORV_PACKAGE_DIR}/${page} VERBATIM)
  list(APPEND ORV_MAN_OUTPUTS ${ORV_PACKAGE_DIR}/${page}.gz)
endforeach()

# The changelog of this version, its date the build's (SOURCE_DATE_EPOCH where set).
string(TIMESTAMP ORV_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/changelog.in ${ORV_PACKAGE_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${ORV_PACKAGE_DIR}/changelog.gz
  COMMAND sh -c "gzip -9n -c \"$0\" >\"$1\"" ${ORV_PACKAGE_DIR}/changelog ${ORV_PACKAGE_DIR}/changelog.gz
  DEPENDS ${ORV_PACKAGE_DIR}/changelog VERBATIM)
add_custom_target(orv_package_documents ALL DEPENDS ${ORV_MAN_OUTPUTS} ${ORV_PACKAGE_DIR}/changelog.gz)

install(FILES ${ORV_MAN_OUTPUTS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(ORV_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/orvane)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/package/copyright ${ORV_PACKAGE_DIR}/changelog.gz DESTINATION ${ORV_DOC_DIR})
# The guide stays among the data, where Help Topics opens it even where
# /usr/share/doc is left out; the documents' folder leads to it.
file(RELATIVE_PATH ORV_DOC_TO_GUIDE /${ORV_DOC_DIR} /${ORV_DATA_INSTALL_DIR}/guide)
install(CODE "
  set(doc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ORV_DOC_DIR}\")
  file(MAKE_DIRECTORY \"\${doc}\")
  file(CREATE_LINK \"${ORV_DOC_TO_GUIDE}\" \"\${doc}/guide\" SYMBOLIC)")
install(FILES ${PROJECT_SOURCE_DIR}/cmake/package/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME orvane)

# The vendor settings file is a configuration file: an upgrade keeps a reseller's edit.
file(WRITE ${ORV_PACKAGE_DIR}/conffiles "/etc/orvane/Orvane.INI\n")

set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "Veltrane Systems")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ORV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "workbench for serial barcode scanners and imagers")
# The summary comes first in the package's description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Orvane connects to corded and cordless barcode scanners and 2-D
imagers on a serial port. A technician watches what the device reads,
reads and writes its configuration, captures and studies its images,
loads its firmware and writes small Korvo scripts that run inside it.

The package also holds orv-devsim, a simulated scanner on a pseudo-terminal,
for trying the workbench without a device.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The shared libraries the programs link decide the package's dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Help Topics opens the guide through xdg-open; the databases of the desktop
# entry and MIME package are refreshed by their packages' triggers.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, shared-mime-info, desktop-file-utils")
# The libraries are the programs' own, found beside them (RUNPATH $ORIGIN), so
# no ldconfig run is due: naming a postinst and a postrm that are not there
# keeps CPack from writing its ldconfig scripts for libraries under /usr/lib.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${ORV_PACKAGE_DIR}/conffiles ${ORV_PACKAGE_DIR}/no-scripts/postinst
    ${ORV_PACKAGE_DIR}/no-scripts/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Stripped as Debian strips, after the install is staged (CPack's own strip
# leaves the .comment sections).
set(CPACK_ORV_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package/StripBinaries.cmake)
# The install's own prefix rule places /etc/orvane beside /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
include(CPack)
