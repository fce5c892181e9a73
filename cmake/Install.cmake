# What `cmake --install` puts where, and the packages CPack makes of it.
#
# Linux: bin/oviquel; its fonts in share/oviquel, where the program looks when
# they are not beside it; the desktop entry, icons and AppStream metadata
# under one application id. A Debian package of exactly that, its
# dependencies found by dpkg-shlibdeps.
# Windows: the portable zip, the executable beside its fonts; and the per-user
# installer, built with every build (NSIS's makensis, from Debian).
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
  # The licence asks for its notice to travel with every copy.
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x64)
  set(CPACK_PACKAGE_FILE_NAME oviquel-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  include(CPack)

  # The installer ships the executable stripped, as the zip does, and lays it
  # out as an installed copy: bin\oviquel.exe, the fonts in share\oviquel.
  find_program(MAKENSIS makensis REQUIRED)
  set(nsi ${packaging}/windows/oviquel.nsi)
  set(stripped ${CMAKE_BINARY_DIR}/installer/oviquel.exe)
  set(OVIQUEL_INSTALLER ${CMAKE_BINARY_DIR}/oviquel-${PROJECT_VERSION}-setup.exe)
  # The picture beside the finish page: the program's icon on white, in the
  # size and the BMP version NSIS wants.
  set(wizard_icon ${CMAKE_BINARY_DIR}/resources/icon_128.png)
  set(wizard_bitmap ${CMAKE_BINARY_DIR}/installer/wizard.bmp)
  add_custom_command(OUTPUT ${wizard_bitmap}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/installer
    COMMAND ${IMAGEMAGICK_CONVERT} -size 164x314 xc:white ${wizard_icon} -geometry +18+40
            -composite -type TrueColor BMP3:${wizard_bitmap}
    DEPENDS ${wizard_icon} VERBATIM)
  add_custom_command(OUTPUT ${OVIQUEL_INSTALLER}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/installer
    COMMAND ${CMAKE_STRIP} -o ${stripped} $<TARGET_FILE:oviquel>
    COMMAND ${MAKENSIS} -V2 -WX -NOCD -DVERSION=${PROJECT_VERSION} -DPROGRAM=${stripped}
            -DPROGRAM_ICON=${CMAKE_BINARY_DIR}/resources/oviquel.ico -DWIZARD_BITMAP=${wizard_bitmap}
            -DFONTS_DIR=${CMAKE_BINARY_DIR}/bin -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE
            -DOUTFILE=${OVIQUEL_INSTALLER} ${nsi}
    DEPENDS oviquel ${nsi} ${OVIQUEL_FONT_FILES} ${CMAKE_SOURCE_DIR}/LICENSE
            ${CMAKE_BINARY_DIR}/resources/oviquel.ico ${wizard_bitmap}
    COMMENT "Making the installer oviquel-${PROJECT_VERSION}-setup.exe" VERBATIM)
  add_custom_target(oviquel_installer ALL DEPENDS ${OVIQUEL_INSTALLER})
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
# library the program links. librsvg is opened for applications' SVG icons
# (without it those rows show the generic icon).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "mesa-vulkan-drivers | vulkan-icd, pipewire-pulse | pulseaudio, librsvg2-2")
# CPack puts the summary first and indents these lines itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Oviquel lives in the notification area. Its one window lists every playback
and recording device with a live peak meter under a volume slider, and two
buttons that make a device the default one or the default one for
communications.")
include(CPack)
