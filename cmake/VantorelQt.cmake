# The tray app's Qt 6 Widgets backend (vantorel_tray_qt) and its icons, rendered from SVG.
if(APPLE)
  # No D-Bus on macOS: the menu bar is the tray.
  find_package(Qt6 ${VANTOREL_QT_MIN_APPLE} REQUIRED COMPONENTS Widgets)
else()
  find_package(Qt6 6.2 REQUIRED COMPONENTS Widgets DBus)
endif()

# PNGs of one icon variant at the tray sizes and their @2x doubles, into `out_var`.
function(vantorel_render_icon variant svg out_var)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/generated/icons)
  set(files)
  foreach(size 16 22 24 32 48 64)
    math(EXPR double "${size} * 2")
    foreach(pair "${size}-${size}" "${size}@2x-${double}")
      string(REPLACE "-" ";" parts "${pair}")
      list(GET parts 0 name)
      list(GET parts 1 pixels)
      set(png ${dir}/${variant}-${name}.png)
      vantorel_render_png(${svg} ${pixels} ${png})
      list(APPEND files ${png})
    endforeach()
  endforeach()
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()

# A mask image for the macOS menu bar; a plate with a light rim for Linux panels. Each also
# with the alert mark shown after a failed sync, and with the mark shown while a run is under
# way.
set(icons ${CMAKE_CURRENT_SOURCE_DIR}/tray/qt/icons)
vantorel_render_icon(mask ${CMAKE_CURRENT_SOURCE_DIR}/packaging/icons/vantorel-helper.svg
                     VANTOREL_MASK_PNGS)
vantorel_render_icon(mask-alert ${icons}/vantorel-helper-mask-alert.svg VANTOREL_MASK_ALERT_PNGS)
vantorel_render_icon(tray ${icons}/vantorel-helper-tray.svg VANTOREL_TRAY_PNGS)
vantorel_render_icon(tray-alert ${icons}/vantorel-helper-tray-alert.svg VANTOREL_TRAY_ALERT_PNGS)
vantorel_render_icon(mask-syncing ${icons}/vantorel-helper-mask-syncing.svg
                     VANTOREL_MASK_SYNCING_PNGS)
vantorel_render_icon(tray-syncing ${icons}/vantorel-helper-tray-syncing.svg
                     VANTOREL_TRAY_SYNCING_PNGS)

add_library(vantorel_tray_qt STATIC
  tray/qt/qt_menu.cpp
  tray/qt/alert_dialog.cpp
  tray/qt/qt_status_item.cpp
  tray/qt/qt_ui.cpp
  tray/qt/wake_timer.cpp
  tray/qt/tray_wait.cpp
  tray/qt/tray_registration.cpp
)
target_link_libraries(vantorel_tray_qt PUBLIC vantorel_tray Qt6::Widgets)
# The platform's files: accessory policy and activation, tray detection, the page opener.
if(APPLE)
  enable_language(OBJCXX)
endif()
vantorel_platform_sources(vantorel_tray_qt
  MAC tray/qt/accessory_mac.mm tray/qt/tray_wait_mac.cpp
      tray/qt/instance_activation_mac.cpp tray/qt/tray_registration_mac.cpp
      tray/qt/desktop_notification_mac.mm tray/qt/wake_watch_mac.mm
      tray/qt/page_opener_mac.cpp tray/qt/menu_only_item_mac.cpp
  LINUX tray/qt/accessory_linux.cpp tray/qt/tray_wait_linux.cpp
        tray/qt/instance_activation_dbus.cpp tray/qt/tray_registration_linux.cpp
        tray/qt/desktop_notification_linux.cpp tray/qt/wake_watch_linux.cpp
        tray/qt/page_opener_linux.cpp tray/qt/menu_only_item_linux.cpp)
if(APPLE)
  # Objective-C++ with ARC: the objects these files make are released for them.
  target_compile_options(vantorel_tray_qt PRIVATE $<$<COMPILE_LANGUAGE:OBJCXX>:-fobjc-arc>)
  target_link_libraries(vantorel_tray_qt PRIVATE "-framework AppKit" "-framework UserNotifications")
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
  target_link_libraries(vantorel_tray_qt PRIVATE Qt6::DBus PkgConfig::XCB)
endif()
qt_add_resources(vantorel_tray_qt vantorel_icons
  PREFIX /vantorel/icons
  BASE ${CMAKE_CURRENT_BINARY_DIR}/generated/icons
  FILES ${VANTOREL_MASK_PNGS} ${VANTOREL_MASK_ALERT_PNGS} ${VANTOREL_TRAY_PNGS}
        ${VANTOREL_TRAY_ALERT_PNGS} ${VANTOREL_MASK_SYNCING_PNGS} ${VANTOREL_TRAY_SYNCING_PNGS})
vantorel_target_settings(vantorel_tray_qt)
# The D-Bus notification listener's slots (desktop_notification_linux.cpp) need moc.
set_target_properties(vantorel_tray_qt PROPERTIES AUTOMOC ON)
