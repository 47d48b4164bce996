# The Debian package, built by CPack from the install rules (scripts/package):
# package tovrex, the project's version, dependencies found by dpkg-shlibdeps.
# It needs no maintainer scripts of its own: the menu, icon and manual-page
# caches are refreshed by the triggers of desktop-file-utils,
# hicolor-icon-theme and man-db.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovrex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "${TOVREX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOVREX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "copy the pictures of a Sony DSC-F1 camera over its serial cable
TOVREX copies the pictures stored in a Sony DSC-F1 digital camera, connected
by its serial cable (today through a USB serial adapter), into a folder: as
JPEG files or as byte-for-byte camera files, with an optional HTML photo
index, either every picture or the ones chosen, in Japanese or English.
.
This package holds the window program tovrex, the command-line program
tovrex-cli and the camera emulator tovrex-camera-emulator, with which the
programs can be tried without a camera.")
include(CPack)
