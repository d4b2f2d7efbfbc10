# macOS: the helper as "Vantorel Helper.app" - Info.plist, icon, LaunchAgents, login item,
# deployed Qt.
# Included by cmake/VantorelPackaging.cmake on Apple only.

set(VANTOREL_BUNDLE_NAME "Vantorel Helper")
set(VANTOREL_BUNDLE_EXECUTABLE "Vantorel Helper")
set(VANTOREL_SYNC_AGENT_LABEL "${VANTOREL_BUNDLE_ID}.sync")
set(VANTOREL_LOGIN_AGENT_LABEL "${VANTOREL_BUNDLE_ID}.login")
# Read by CMake's Info.plist generation, which sees this directory's variables.
set(VANTOREL_APP_DATA_USAGE "Vantorel Helper reads the recorder app's health database, read \
only, to upload your daily, sleep and workout summaries to Vantorel.")

set(_vantorel_bundle_out ${CMAKE_CURRENT_BINARY_DIR}/packaging/macos)

# The application icon for Finder and the Dock, in full colour (the menu bar has the mask):
# the SVG rendered at the iconset's sizes, joined by iconutil.
find_program(VANTOREL_ICONUTIL iconutil REQUIRED)
set(_vantorel_iconset ${_vantorel_bundle_out}/vantorel-helper.iconset)
set(_vantorel_icns ${_vantorel_bundle_out}/vantorel-helper.icns)
set(_vantorel_icon_svg ${CMAKE_CURRENT_SOURCE_DIR}/packaging/icons/vantorel-helper-app.svg)
set(_vantorel_iconset_pngs)
foreach(size 16 32 128 256 512)
  math(EXPR double "${size} * 2")
  vantorel_render_png(${_vantorel_icon_svg} ${size} ${_vantorel_iconset}/icon_${size}x${size}.png)
  vantorel_render_png(${_vantorel_icon_svg} ${double}
                      ${_vantorel_iconset}/icon_${size}x${size}@2x.png)
  list(APPEND _vantorel_iconset_pngs ${_vantorel_iconset}/icon_${size}x${size}.png
       ${_vantorel_iconset}/icon_${size}x${size}@2x.png)
endforeach()
add_custom_command(OUTPUT ${_vantorel_icns}
  COMMAND ${VANTOREL_ICONUTIL} -c icns -o ${_vantorel_icns} ${_vantorel_iconset}
  DEPENDS ${_vantorel_iconset_pngs}
  COMMENT "Making vantorel-helper.icns"
  VERBATIM)

# The LaunchAgent's template and its installer, in Contents/Resources.
configure_file(packaging/macos/sync-agent.plist.in ${_vantorel_bundle_out}/sync-agent.plist @ONLY)
configure_file(packaging/macos/install-sync-agent.in ${_vantorel_bundle_out}/install-sync-agent
  @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)

# The login item's installer and its LaunchAgent for macOS 12 and older, in Contents/Resources.
configure_file(packaging/macos/login-agent.plist.in ${_vantorel_bundle_out}/login-agent.plist @ONLY)
configure_file(packaging/macos/install-login-item.in ${_vantorel_bundle_out}/install-login-item
  @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)

set(_vantorel_resources ${_vantorel_icns} ${_vantorel_bundle_out}/sync-agent.plist
    ${_vantorel_bundle_out}/install-sync-agent ${_vantorel_bundle_out}/login-agent.plist
    ${_vantorel_bundle_out}/install-login-item)
target_sources(vantorel-helper PRIVATE ${_vantorel_resources})
set_source_files_properties(${_vantorel_resources} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)

set_target_properties(vantorel-helper PROPERTIES
  OUTPUT_NAME ${VANTOREL_BUNDLE_EXECUTABLE}
  MACOSX_BUNDLE TRUE
  MACOSX_BUNDLE_INFO_PLIST ${CMAKE_CURRENT_SOURCE_DIR}/packaging/macos/Info.plist.in
  MACOSX_BUNDLE_GUI_IDENTIFIER ${VANTOREL_BUNDLE_ID}
  MACOSX_BUNDLE_BUNDLE_NAME ${VANTOREL_BUNDLE_NAME}
  MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
  MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION}
  MACOSX_BUNDLE_ICON_FILE vantorel-helper.icns
  MACOSX_BUNDLE_COPYRIGHT "Copyright © 2026 Vantorel")

if(VANTOREL_TRAY)
  # Qt's frameworks and plugins, and every other non-system library that the tray module in
  # Contents/PlugIns links (such as Homebrew's ICU), copied into the installed bundle by
  # macdeployqt, through a script of our own that quotes the bundle's name
  # (cmake/VantorelDeploy.cmake). cmake/VantorelPackaging.cmake installs it after the bundle.
  # Signed with VANTOREL_CODESIGN_IDENTITY as it is deployed (ad hoc by default), since the
  # deployment rewrites the files it copies.
  set(VANTOREL_CODESIGN_IDENTITY "-" CACHE STRING
      "The identity that signs the installed bundle (-: ad hoc)")
  include(cmake/VantorelDeploy.cmake)
  vantorel_qt_deploy_content(_vantorel_deploy_content "${VANTOREL_BUNDLE_EXECUTABLE}.app"
    MODULES "${VANTOREL_BUNDLE_EXECUTABLE}.app/Contents/PlugIns/$<TARGET_FILE_NAME:vantorel_tray_module>"
    IDENTITY "${VANTOREL_CODESIGN_IDENTITY}")
  qt_generate_deploy_script(TARGET vantorel-helper OUTPUT_SCRIPT _vantorel_deploy_script
    CONTENT "${_vantorel_deploy_content}")
endif()
