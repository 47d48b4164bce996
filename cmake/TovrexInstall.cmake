# What `cmake --install` puts under the prefix (GNUInstallDirs), and what the
# Debian package holds: the three programs, the desktop entry, the icon, the
# AppStream data, the manual pages, the bash completion and the copyright.
# No test or benchmark program is ever installed.

set(TOVREX_APP_ID "org.tovrex.Tovrex")
# The release: its version is the project's; its date goes into the AppStream
# data, the manual pages and the Debian changelog.
set(TOVREX_RELEASE_DATE "2026-12-20")
set(TOVREX_RELEASE_DATE_RFC2822 "Sun, 20 Dec 2026 12:00:00 +0000")
set(TOVREX_SCREENSHOT_URL "https://tovrex.example/screenshots" CACHE STRING
    "Web address where the files of docs/screenshots/ are published (AppStream)")
set(TOVREX_MAINTAINER "TOVREX maintainers <maintainers@users.noreply.c-seed-035436dc.example>"
    CACHE STRING "Maintainer of the Debian package")

set(data ${PROJECT_SOURCE_DIR}/data)
set(generated ${PROJECT_BINARY_DIR}/data)

# Programs.
if(TARGET tovrex)
  install(TARGETS tovrex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS tovrex-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The emulator keeps its short name in the build; installed it carries the
# project's prefix. Renamed files are not stripped by CMake itself.
install(PROGRAMS $<TARGET_FILE:camera-emulator> DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME tovrex-camera-emulator)
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\"
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tovrex-camera-emulator\")
    endif()")
endif()

# Desktop entry, AppStream data and icon.
configure_file(${data}/${TOVREX_APP_ID}.metainfo.xml.in ${generated}/${TOVREX_APP_ID}.metainfo.xml
               @ONLY)
if(TARGET tovrex)
  install(FILES ${data}/${TOVREX_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${generated}/${TOVREX_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${data}/icons/${TOVREX_APP_ID}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(DIRECTORY ${data}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
          FILES_MATCHING PATTERN "*.png")
endif()

# Manual pages: the version, the date and the install folder filled in when
# configuring, compressed when building.
set(man_pages tovrex-cli tovrex-camera-emulator)
if(TARGET tovrex)
  list(APPEND man_pages tovrex)
endif()
set(compressed_pages "")
foreach(page IN LISTS man_pages)
  configure_file(${data}/man/${page}.1.in ${generated}/man/${page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${generated}/man/${page}.1.gz
    COMMAND gzip -9 -n -c ${generated}/man/${page}.1 > ${generated}/man/${page}.1.gz
    DEPENDS ${generated}/man/${page}.1
    COMMENT "Compressing manual page ${page}(1)"
    VERBATIM)
  list(APPEND compressed_pages ${generated}/man/${page}.1.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${data}/completion/tovrex-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The copyright and the changelog in the form Debian keeps them.
set(TOVREX_DEBIAN_VERSION "${PROJECT_VERSION}-1")
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in
               ${generated}/changelog.Debian @ONLY)
add_custom_command(
  OUTPUT ${generated}/changelog.Debian.gz
  COMMAND gzip -9 -n -c ${generated}/changelog.Debian > ${generated}/changelog.Debian.gz
  DEPENDS ${generated}/changelog.Debian
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${generated}/changelog.Debian.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${generated}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
