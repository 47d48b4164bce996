# What `cmake --install` puts under the prefix (GNUInstallDirs), in two
# components, one for each Debian package:
#   gui  (package tovrex): the window program, its desktop entry, icon,
#        AppStream data and manual page;
#   cli  (package tovrex-cli): the command-line program and the camera
#        emulator, their manual pages and the bash completion.
# Each holds its own copyright and changelog. No test or benchmark program is
# ever installed.

# The release: its version is the project's; its date goes into the AppStream
# data, the manual pages and the Debian changelog.
set(TOVREX_RELEASE_DATE "2026-12-20")
set(TOVREX_RELEASE_DATE_RFC2822 "Sun, 20 Dec 2026 12:00:00 +0000")
set(TOVREX_MAINTAINER "TOVREX maintainers <maintainers@users.noreply.c-seed-035436dc.example>"
    CACHE STRING "Maintainer of the Debian packages")

set(data ${PROJECT_SOURCE_DIR}/data)
set(generated ${PROJECT_BINARY_DIR}/data)

# The packages of the components, for their documentation folders.
set(TOVREX_CLI_PACKAGE tovrex-cli)
set(TOVREX_GUI_PACKAGE tovrex)
set(components cli)
if(TARGET tovrex)
  list(APPEND components gui)
endif()

# Programs. The emulator keeps its short name in the build; installed it
# carries the project's prefix.
install(TARGETS tovrex-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(PROGRAMS $<TARGET_FILE:camera-emulator> DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME tovrex-camera-emulator COMPONENT cli)
set(programs_of_cli tovrex-cli tovrex-camera-emulator)
if(TARGET tovrex)
  install(TARGETS tovrex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
endif()
# A stripped install (the package) strips as Debian does: the symbols, and the
# compiler's .comment and .note sections as well. CMake's own strip leaves
# those, and does not strip a renamed file at all.
if(CMAKE_STRIP)
  foreach(component IN LISTS components)
    if(component STREQUAL "cli")
      set(stripped ${programs_of_cli})
    else()
      set(stripped tovrex)
    endif()
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        foreach(program IN ITEMS ${stripped})
          execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
            --remove-section=.comment --remove-section=.note
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
            COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
      endif()" COMPONENT ${component})
  endforeach()
endif()

# Desktop entry, AppStream data and icon.
if(TARGET tovrex)
  configure_file(${data}/${TOVREX_APP_ID}.metainfo.xml.in
                 ${generated}/${TOVREX_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${data}/${TOVREX_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
  install(FILES ${generated}/${TOVREX_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT gui)
  install(FILES ${data}/icons/${TOVREX_APP_ID}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT gui)
  install(DIRECTORY ${data}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
          COMPONENT gui FILES_MATCHING PATTERN "*.png")
endif()

# Manual pages: the version, the date and the install folder filled in when
# configuring, compressed when building.
set(man_pages tovrex-cli:cli tovrex-camera-emulator:cli)
if(TARGET tovrex)
  list(APPEND man_pages tovrex:gui)
endif()
set(compressed_pages "")
foreach(entry IN LISTS man_pages)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 page)
  list(GET entry 1 component)
  configure_file(${data}/man/${page}.1.in ${generated}/man/${page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${generated}/man/${page}.1.gz
    COMMAND gzip -9 -n -c ${generated}/man/${page}.1 > ${generated}/man/${page}.1.gz
    DEPENDS ${generated}/man/${page}.1
    COMMENT "Compressing manual page ${page}(1)"
    VERBATIM)
  list(APPEND compressed_pages ${generated}/man/${page}.1.gz)
  install(FILES ${generated}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT ${component})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${compressed_pages})

install(FILES ${data}/completion/tovrex-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT cli)

# The copyright and the changelog of each package, in the form Debian keeps
# them; the changelog is the source package's (tovrex) for both.
set(TOVREX_DEBIAN_VERSION "${PROJECT_VERSION}-1")
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in
               ${generated}/changelog.Debian @ONLY)
add_custom_command(
  OUTPUT ${generated}/changelog.Debian.gz
  COMMAND gzip -9 -n -c ${generated}/changelog.Debian > ${generated}/changelog.Debian.gz
  DEPENDS ${generated}/changelog.Debian
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${generated}/changelog.Debian.gz)
foreach(component IN LISTS components)
  string(TOUPPER ${component} upper)
  set(package ${TOVREX_${upper}_PACKAGE})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${generated}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  # No bug asks for this package in Debian's archive: the packaging is the
  # project's own, so its first changelog entry closes none.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT ${component}
          RENAME ${package})
endforeach()
