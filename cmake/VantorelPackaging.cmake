# Installation, desktop integration and the macOS bundle. The Debian package is built by
# debhelper from packaging/debian, which installs through these rules.
# Everything the helper installs belongs to the component "helper"; nothing else is installed
# or packaged (tests, tools and benchmarks have no install rules).
include(GNUInstallDirs)

set(VANTOREL_SYSTEMD_USER_UNIT_DIR "lib/systemd/user" CACHE STRING
    "Where the systemd user units go, relative to the install prefix")

set(_vantorel_packaging_out ${CMAKE_CURRENT_BINARY_DIR}/packaging)
# The absolute paths that installed files name (the unit's ExecStart, the man page).
set(VANTOREL_INSTALLED_BINARY ${CMAKE_INSTALL_FULL_BINDIR}/vantorel-helper)
set(VANTOREL_SHARE_DIR ${CMAKE_INSTALL_FULL_DATADIR})
if(IS_ABSOLUTE "${VANTOREL_SYSTEMD_USER_UNIT_DIR}")
  set(VANTOREL_SYSTEMD_USER_UNIT_FULL_DIR ${VANTOREL_SYSTEMD_USER_UNIT_DIR})
else()
  set(VANTOREL_SYSTEMD_USER_UNIT_FULL_DIR
      ${CMAKE_INSTALL_PREFIX}/${VANTOREL_SYSTEMD_USER_UNIT_DIR})
endif()

if(APPLE)
  # The bundle, with everything it holds; nothing else is installed on Apple.
  include(cmake/VantorelBundle.cmake)
endif()

install(TARGETS vantorel-helper
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT helper
  BUNDLE DESTINATION . COMPONENT helper)
# The tray module, where the installed helper looks for it (VANTOREL_TRAY_MODULE_DIR).
if(TARGET vantorel_tray_module)
  if(APPLE)
    install(TARGETS vantorel_tray_module
      LIBRARY DESTINATION "${VANTOREL_BUNDLE_NAME}.app/Contents/PlugIns" COMPONENT helper)
  else()
    install(TARGETS vantorel_tray_module
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/vantorel-helper COMPONENT helper)
  endif()
endif()
# On Apple, macdeployqt then fills the installed bundle with what the module needs.
if(APPLE AND VANTOREL_TRAY)
  install(SCRIPT ${_vantorel_deploy_script} COMPONENT helper)
endif()

# The man page, gzipped as Debian ships man pages. It names the tray module where one is built.
set(VANTOREL_MAN_TRAY_MODULE "")
if(TARGET vantorel_tray_module)
  set(VANTOREL_MAN_TRAY_MODULE ".TP
.I ${CMAKE_INSTALL_FULL_LIBDIR}/vantorel-helper/vantorel-helper-tray.so
The tray app, which
.B vantorel-helper
loads only when it starts without an option; the one-shot options load no
GUI library. Without it (a system without a desktop), a start without an
option says that the tray app is not installed.
")
endif()
configure_file(packaging/man/vantorel-helper.1.in ${_vantorel_packaging_out}/vantorel-helper.1 @ONLY)
find_program(VANTOREL_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${_vantorel_packaging_out}/vantorel-helper.1.gz
  COMMAND ${VANTOREL_GZIP} -9n -c ${_vantorel_packaging_out}/vantorel-helper.1
          > ${_vantorel_packaging_out}/vantorel-helper.1.gz
  DEPENDS ${_vantorel_packaging_out}/vantorel-helper.1
  COMMENT "Compressing the man page")
add_custom_target(vantorel_man_page ALL DEPENDS ${_vantorel_packaging_out}/vantorel-helper.1.gz)
if(NOT APPLE)
  install(FILES ${_vantorel_packaging_out}/vantorel-helper.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT helper)
endif()

if(UNIX AND NOT APPLE)
  install(FILES packaging/icons/vantorel-helper.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT helper)
  # The same icon as PNGs for the panels and menus that take no SVG, rendered at build time.
  set(_vantorel_png_icons "")
  foreach(size 32 48 64 128 256 512)
    set(png ${_vantorel_packaging_out}/icons/${size}x${size}/vantorel-helper.png)
    vantorel_render_png(${CMAKE_CURRENT_SOURCE_DIR}/packaging/icons/vantorel-helper.svg ${size}
                        ${png})
    list(APPEND _vantorel_png_icons ${png})
    install(FILES ${png}
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT helper)
  endforeach()
  add_custom_target(vantorel_png_icons ALL DEPENDS ${_vantorel_png_icons})
  # The launcher is named after the session bus name that the app owns (com.vantorel.helper),
  # as the desktop matches a running app to its launcher by that name. Its former name stays
  # as a hidden entry for panels, favourites and autostart entries that still name it.
  install(FILES packaging/linux/com.vantorel.helper.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT helper)
  install(FILES packaging/linux/vantorel-helper-alias.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
    RENAME vantorel-helper.desktop COMPONENT helper)
  install(FILES packaging/linux/com.vantorel.helper.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT helper)
  # Shell completions, where each shell looks for the completions of installed packages.
  install(FILES packaging/completions/vantorel-helper.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME vantorel-helper COMPONENT helper)
  install(FILES packaging/completions/_vantorel-helper
    DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions COMPONENT helper)
  install(FILES packaging/completions/vantorel-helper.fish
    DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d COMPONENT helper)
  # Off by default: a user turns the login item on by copying it into ~/.config/autostart.
  install(FILES packaging/linux/vantorel-helper-autostart.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/vantorel-helper/autostart
    RENAME vantorel-helper.desktop COMPONENT helper)
  configure_file(packaging/linux/vantorel-helper-sync.service.in
                 ${_vantorel_packaging_out}/vantorel-helper-sync.service @ONLY)
  install(FILES ${_vantorel_packaging_out}/vantorel-helper-sync.service
                packaging/linux/vantorel-helper-sync.timer
    DESTINATION ${VANTOREL_SYSTEMD_USER_UNIT_DIR} COMPONENT helper)
endif()

# CPack's common fields, for the packages that CPack still makes (the macOS bundle).
set(CPACK_PACKAGE_NAME vantorel-helper)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vantorel")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Uploads wearable health summaries to the Vantorel service")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_CURRENT_BINARY_DIR};${PROJECT_NAME};helper;/")
set(CPACK_STRIP_FILES ON)
if(APPLE)
  # A disk image with the bundle at its top and a link to /Applications to drag it onto:
  # `cpack -G DragNDrop`. Unsigned: README.md gives the signing and notarisation steps.
  set(CPACK_GENERATOR DragNDrop)
  set(CPACK_PACKAGING_INSTALL_PREFIX /)
  set(CPACK_DMG_VOLUME_NAME ${VANTOREL_BUNDLE_NAME})
  set(CPACK_PACKAGE_FILE_NAME "Vantorel-Helper-${PROJECT_VERSION}")
  # macdeployqt has stripped what it copied; stripping again would change signed files.
  set(CPACK_STRIP_FILES OFF)
endif()
include(CPack)
