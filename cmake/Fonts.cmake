# The two font files come from npm packages pinned in package-lock.json; the
# build installs them into its own tree (so build trees never share, or race
# on, one node_modules) and copies them beside the executable under the names
# the program opens.
set(OVIQUEL_FONT_PACKAGES ${CMAKE_BINARY_DIR}/font-packages)
set(OVIQUEL_TEXT_FONT ${OVIQUEL_FONT_PACKAGES}/node_modules/@expo-google-fonts/montserrat/400Regular/Montserrat_400Regular.ttf)
set(OVIQUEL_ICON_FONT ${OVIQUEL_FONT_PACKAGES}/node_modules/remixicon/fonts/remixicon.ttf)

add_custom_command(
  OUTPUT ${OVIQUEL_TEXT_FONT} ${OVIQUEL_ICON_FONT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OVIQUEL_FONT_PACKAGES}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/package.json ${CMAKE_SOURCE_DIR}/package-lock.json ${OVIQUEL_FONT_PACKAGES}
  COMMAND npm ci --ignore-scripts --no-audit --no-fund --prefix ${OVIQUEL_FONT_PACKAGES}
  COMMAND ${CMAKE_COMMAND} -E touch ${OVIQUEL_TEXT_FONT} ${OVIQUEL_ICON_FONT}
  DEPENDS ${CMAKE_SOURCE_DIR}/package.json ${CMAKE_SOURCE_DIR}/package-lock.json
  COMMENT "Installing the pinned font packages")

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/bin/Montserrat-Regular.ttf ${CMAKE_BINARY_DIR}/bin/remixicon.ttf
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
  COMMAND ${CMAKE_COMMAND} -E copy ${OVIQUEL_TEXT_FONT} ${CMAKE_BINARY_DIR}/bin/Montserrat-Regular.ttf
  COMMAND ${CMAKE_COMMAND} -E copy ${OVIQUEL_ICON_FONT} ${CMAKE_BINARY_DIR}/bin/remixicon.ttf
  DEPENDS ${OVIQUEL_TEXT_FONT} ${OVIQUEL_ICON_FONT})
add_custom_target(oviquel_fonts ALL
  DEPENDS ${CMAKE_BINARY_DIR}/bin/Montserrat-Regular.ttf ${CMAKE_BINARY_DIR}/bin/remixicon.ttf)
