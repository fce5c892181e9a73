# The two font files come from npm packages pinned in package-lock.json; the
# build copies them beside the executable under the names the program opens.
set(OVIQUEL_NODE_MODULES ${CMAKE_SOURCE_DIR}/node_modules)
set(OVIQUEL_TEXT_FONT ${OVIQUEL_NODE_MODULES}/@expo-google-fonts/montserrat/400Regular/Montserrat_400Regular.ttf)
set(OVIQUEL_ICON_FONT ${OVIQUEL_NODE_MODULES}/remixicon/fonts/remixicon.ttf)

add_custom_command(
  OUTPUT ${OVIQUEL_TEXT_FONT} ${OVIQUEL_ICON_FONT}
  COMMAND npm ci --ignore-scripts --no-audit --no-fund
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/package-lock.json
  COMMENT "Installing the pinned font packages")

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/bin/Montserrat-Regular.ttf ${CMAKE_BINARY_DIR}/bin/remixicon.ttf
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
  COMMAND ${CMAKE_COMMAND} -E copy ${OVIQUEL_TEXT_FONT} ${CMAKE_BINARY_DIR}/bin/Montserrat-Regular.ttf
  COMMAND ${CMAKE_COMMAND} -E copy ${OVIQUEL_ICON_FONT} ${CMAKE_BINARY_DIR}/bin/remixicon.ttf
  DEPENDS ${OVIQUEL_TEXT_FONT} ${OVIQUEL_ICON_FONT})
add_custom_target(oviquel_fonts ALL
  DEPENDS ${CMAKE_BINARY_DIR}/bin/Montserrat-Regular.ttf ${CMAKE_BINARY_DIR}/bin/remixicon.ttf)
