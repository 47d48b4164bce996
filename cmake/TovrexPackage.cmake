# The Debian packages, built by CPack from the install rules (scripts/package),
# one for each install component: tovrex (the window, component gui) and
# tovrex-cli (the command line and the camera emulator, component cli). Each
# depends on what dpkg-shlibdeps finds for its own programs; tovrex needs
# nothing of tovrex-cli and only suggests it. They need no maintainer scripts
# of their own: the menu, icon and manual-page caches are refreshed by the
# triggers of desktop-file-utils, hicolor-icon-theme and man-db.

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_PACKAGE_NAME tovrex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "${TOVREX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOVREX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE tovrex)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(about
    "TOVREX copies the pictures stored in a Sony DSC-F1 digital camera, connected
by its serial cable (today through a USB serial adapter), into a folder: as
JPEG files or as byte-for-byte camera files, with an optional HTML photo
index, either every picture or the ones chosen, in Japanese or English.")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME ${TOVREX_GUI_PACKAGE})
# Qt finds the window system's plugin at run time, which dpkg-shlibdeps
# cannot see; the Japanese texts need a font that has them.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-ipafont-gothic")
set(CPACK_DEBIAN_GUI_PACKAGE_SUGGESTS "${TOVREX_CLI_PACKAGE}")
set(CPACK_DEBIAN_GUI_DESCRIPTION
    "copy the pictures of a Sony DSC-F1 camera over its serial cable
${about}
.
This package holds the window program tovrex, with its menu entry. The
command-line program and the camera emulator, with which the program can be
tried without a camera, are in the package tovrex-cli.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME ${TOVREX_CLI_PACKAGE})
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "copy the pictures of a Sony DSC-F1 camera, from the command line
${about}
.
This package holds the command-line program tovrex-cli, which lists and
copies the pictures without a window, and the camera emulator
tovrex-camera-emulator, with which the programs can be tried without a
camera. The window program is in the package tovrex.")
include(CPack)
