# What `cmake --install` puts where, and the packages CPack makes of it.
#
# Linux: bin/oviquel; its fonts in share/oviquel, where the program looks when
# they are not beside it; the desktop entry, icons and AppStream metadata
# under one application id. A Debian package of exactly that, its
# dependencies found by dpkg-shlibdeps.
# Windows: the portable zip, the executable beside its fonts.
set(OVIQUEL_APP_ID org.oviquel.Oviquel)
set(OVIQUEL_FONT_FILES ${CMAKE_BINARY_DIR}/bin/Montserrat-Regular.ttf
                       ${CMAKE_BINARY_DIR}/bin/remixicon.ttf)
set(packaging ${CMAKE_SOURCE_DIR}/packaging)

set(CPACK_PACKAGE_NAME oviquel)
set(CPACK_PACKAGE_VENDOR "The Oviquel developers")
set(CPACK_PACKAGE_CONTACT "The Oviquel developers <developers@oviquel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "switch the default audio devices from the notification area")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS oviquel RUNTIME DESTINATION .)
  install(FILES ${OVIQUEL_FONT_FILES} DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x64)
  set(CPACK_PACKAGE_FILE_NAME oviquel-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  include(CPack)
  return()
endif()

# The program finds its data as ../share/oviquel from its own folder, so the
# two folder names are fixed whatever GNUInstallDirs would choose.
install(TARGETS oviquel RUNTIME DESTINATION bin)
install(FILES ${OVIQUEL_FONT_FILES} DESTINATION share/oviquel)
install(FILES ${packaging}/${OVIQUEL_APP_ID}.desktop DESTINATION share/applications)
configure_file(${packaging}/${OVIQUEL_APP_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/packaging/${OVIQUEL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${OVIQUEL_APP_ID}.metainfo.xml
        DESTINATION share/metainfo)
foreach(size IN LISTS OVIQUEL_INSTALLED_ICON_SIZES)
  install(FILES ${CMAKE_BINARY_DIR}/resources/icon_${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${OVIQUEL_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/oviquel.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME ${OVIQUEL_APP_ID}.svg)

# What a Debian package must carry besides: the copyright file and the
# changelog, compressed the reproducible way (no name, no time stamp).
find_program(GZIP gzip REQUIRED)
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${GZIP} -9nc ${packaging}/changelog > ${changelog}
  DEPENDS ${packaging}/changelog VERBATIM)
add_custom_target(oviquel_changelog ALL DEPENDS ${changelog})
install(FILES ${packaging}/copyright ${changelog} DESTINATION share/doc/oviquel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Vulkan loader is opened when the window is first drawn, not linked, so
# dpkg-shlibdeps cannot see it; CPack adds this to what it finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libvulkan1")
# Vulkan needs a driver and the lists need a sound server; neither is a
# library the program links.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mesa-vulkan-drivers | vulkan-icd, pipewire-pulse | pulseaudio")
# CPack puts the summary first and indents these lines itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Oviquel lives in the notification area. Its one window lists every playback
and recording device with a live peak meter under a volume slider, and two
buttons that make a device the default one or the default one for
communications.")
include(CPack)
