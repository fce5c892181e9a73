# Third-party libraries, all from the distribution's packages. Dear ImGui's
# GLFW and Vulkan backends ship as sources and are compiled here.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/DependenciesWindows.cmake)
  return()
endif()

find_package(PkgConfig REQUIRED)
find_package(Vulkan REQUIRED)
pkg_check_modules(GLFW REQUIRED IMPORTED_TARGET glfw3>=3.3)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
# Finds the system fonts that draw names in scripts the text font lacks.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# Names drawn as the desktop draws them: bidirectional order, shaping, outlines.
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# Applications' icons from the icon themes: PNG files, and SVG where a theme
# has no PNG of the icon.
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0 cairo)
find_package(X11 REQUIRED)

set(IMGUI_BACKEND_DIR /usr/share/doc/libimgui-dev/examples/backends
    CACHE PATH "Where the Dear ImGui package ships its backend sources")
find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)

add_library(imgui_backends STATIC
  ${IMGUI_BACKEND_DIR}/imgui_impl_glfw.cpp
  ${IMGUI_BACKEND_DIR}/imgui_impl_vulkan.cpp)
target_include_directories(imgui_backends PUBLIC ${IMGUI_INCLUDE_DIR} ${IMGUI_INCLUDE_DIR}/backends)
# The headers alone: the loader is not linked but loaded when the window is
# first drawn, and every Vulkan call goes through a pointer.
target_link_libraries(imgui_backends PUBLIC PkgConfig::IMGUI stb PkgConfig::GLFW Vulkan::Headers)
target_compile_definitions(imgui_backends PUBLIC VK_NO_PROTOTYPES)
# The Vulkan backend calls Vulkan through the functions the window host hands
# it, which lets the host put its own font texture in the backend's one
# descriptor set.
set_source_files_properties(${IMGUI_BACKEND_DIR}/imgui_impl_vulkan.cpp PROPERTIES
  COMPILE_DEFINITIONS IMGUI_IMPL_VULKAN_NO_PROTOTYPES)
