# Third-party libraries for the Windows build. MinGW has no packages of them,
# so GLFW and Dear ImGui are compiled from Debian's source packages of the same
# versions the Linux build uses, unpacked into the build tree; GoogleTest from
# the sources Debian's googletest package puts in /usr/src. The Vulkan headers are a private copy
# of the host's, so the host's /usr/include never reaches the MinGW compiler.
set(OVIQUEL_DEPS_DIR ${CMAKE_BINARY_DIR}/_deps)
set(OVIQUEL_GLFW_PACKAGE glfw3=3.3.8-1)
set(OVIQUEL_IMGUI_PACKAGE imgui=1.86+ds-1)
set(OVIQUEL_GLFW_SOURCE_DIR ${OVIQUEL_DEPS_DIR}/glfw3-3.3.8
    CACHE PATH "GLFW 3.3.8 sources (fetched with apt-get source when absent)")
set(OVIQUEL_IMGUI_SOURCE_DIR ${OVIQUEL_DEPS_DIR}/imgui-1.86+ds
    CACHE PATH "Dear ImGui 1.86 sources (fetched with apt-get source when absent)")
set(OVIQUEL_VULKAN_HEADERS /usr/include CACHE PATH "Where the host's vulkan/ and vk_video/ header folders are")
set(OVIQUEL_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")

# apt-get source needs a deb-src entry (scripts/install-deps.sh adds one) and
# dpkg-source; it does not need root.
function(oviquel_fetch_source_package package dir)
  if(EXISTS ${dir}/CMakeLists.txt OR EXISTS ${dir}/imgui.h)
    return()
  endif()
  file(MAKE_DIRECTORY ${OVIQUEL_DEPS_DIR})
  message(STATUS "Fetching the source package ${package}")
  execute_process(COMMAND apt-get source -qq ${package}
                  WORKING_DIRECTORY ${OVIQUEL_DEPS_DIR}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
  if(NOT result EQUAL 0 OR NOT EXISTS ${dir})
    message(FATAL_ERROR "apt-get source ${package} failed (is a deb-src entry configured? "
                        "scripts/install-deps.sh adds one):\n${error}")
  endif()
endfunction()

oviquel_fetch_source_package(${OVIQUEL_GLFW_PACKAGE} ${OVIQUEL_GLFW_SOURCE_DIR})
oviquel_fetch_source_package(${OVIQUEL_IMGUI_PACKAGE} ${OVIQUEL_IMGUI_SOURCE_DIR})

# --- Vulkan: headers and a delay-load import library for vulkan-1.dll -------
# With an ordinary import library Windows refuses to start the program on a
# system without the loader. Delay-loaded, vulkan-1.dll is only looked for at
# the first vk* call, so the window host reaches glfwVulkanSupported (GLFW
# loads the DLL itself) and can say "GLFW: Vulkan Not Supported".
set(OVIQUEL_VULKAN_INCLUDE_DIR ${OVIQUEL_DEPS_DIR}/vulkan/include)
file(COPY ${OVIQUEL_VULKAN_HEADERS}/vulkan ${OVIQUEL_VULKAN_HEADERS}/vk_video
     DESTINATION ${OVIQUEL_VULKAN_INCLUDE_DIR})

set(OVIQUEL_VULKAN_DEF ${OVIQUEL_DEPS_DIR}/vulkan/vulkan-1.def)
set(OVIQUEL_VULKAN_DELAYLIB ${OVIQUEL_DEPS_DIR}/vulkan/libvulkan-1-delay.a)
set(OVIQUEL_VULKAN_PROTOTYPE_HEADERS
    ${OVIQUEL_VULKAN_INCLUDE_DIR}/vulkan/vulkan_core.h
    ${OVIQUEL_VULKAN_INCLUDE_DIR}/vulkan/vulkan_win32.h)
add_custom_command(
  OUTPUT ${OVIQUEL_VULKAN_DEF}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${OVIQUEL_VULKAN_DEF}
          "-DHEADERS=${OVIQUEL_VULKAN_PROTOTYPE_HEADERS}"
          -P ${CMAKE_CURRENT_LIST_DIR}/vulkan-def.cmake
  DEPENDS ${OVIQUEL_VULKAN_PROTOTYPE_HEADERS} ${CMAKE_CURRENT_LIST_DIR}/vulkan-def.cmake
  COMMENT "Listing the vk* functions of the Vulkan headers"
  VERBATIM)
add_custom_command(
  OUTPUT ${OVIQUEL_VULKAN_DELAYLIB}
  COMMAND ${OVIQUEL_DLLTOOL} --input-def ${OVIQUEL_VULKAN_DEF} --dllname vulkan-1.dll
          --output-delaylib ${OVIQUEL_VULKAN_DELAYLIB}
  DEPENDS ${OVIQUEL_VULKAN_DEF}
  COMMENT "Generating the delay-load import library for vulkan-1.dll"
  VERBATIM)
add_custom_target(oviquel_vulkan_delaylib DEPENDS ${OVIQUEL_VULKAN_DELAYLIB})

add_library(oviquel_vulkan INTERFACE)
target_include_directories(oviquel_vulkan SYSTEM INTERFACE ${OVIQUEL_VULKAN_INCLUDE_DIR})
target_link_libraries(oviquel_vulkan INTERFACE ${OVIQUEL_VULKAN_DELAYLIB})
add_dependencies(oviquel_vulkan oviquel_vulkan_delaylib)
add_library(Vulkan::Vulkan ALIAS oviquel_vulkan)

# --- GLFW, with its own build ----------------------------------------------
set(GLFW_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(GLFW_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(GLFW_BUILD_DOCS OFF CACHE BOOL "" FORCE)
set(GLFW_INSTALL OFF CACHE BOOL "" FORCE)
set(GLFW_VULKAN_STATIC OFF CACHE BOOL "" FORCE)
add_subdirectory(${OVIQUEL_GLFW_SOURCE_DIR} ${OVIQUEL_DEPS_DIR}/glfw-build EXCLUDE_FROM_ALL)
target_compile_options(glfw PRIVATE -w)  # not our code: its warnings are its own
add_library(PkgConfig::GLFW ALIAS glfw)

# --- Dear ImGui with its GLFW and Vulkan backends ----------------------------
# The same target name as the Linux build, so everything above links alike.
set(OVIQUEL_IMGUI_SOURCES imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp
    imgui_demo.cpp backends/imgui_impl_glfw.cpp backends/imgui_impl_vulkan.cpp)
list(TRANSFORM OVIQUEL_IMGUI_SOURCES PREPEND ${OVIQUEL_IMGUI_SOURCE_DIR}/)
add_library(imgui_backends STATIC ${OVIQUEL_IMGUI_SOURCES})
target_include_directories(imgui_backends SYSTEM PUBLIC
  ${OVIQUEL_IMGUI_SOURCE_DIR} ${OVIQUEL_IMGUI_SOURCE_DIR}/backends)
target_link_libraries(imgui_backends PUBLIC glfw oviquel_vulkan PRIVATE imm32)
# Every Vulkan call goes through a pointer the window host loads (as on Linux).
target_compile_definitions(imgui_backends PUBLIC VK_NO_PROTOTYPES)
target_compile_options(imgui_backends PRIVATE -w)
# As on Linux: the backend calls Vulkan through the window host's functions.
set_source_files_properties(${OVIQUEL_IMGUI_SOURCE_DIR}/backends/imgui_impl_vulkan.cpp PROPERTIES
  COMPILE_DEFINITIONS IMGUI_IMPL_VULKAN_NO_PROTOTYPES)

# Its file functions, which take UTF-8 paths (see imgui_files.h).
set(OVIQUEL_IMGUI_FILES ${CMAKE_SOURCE_DIR}/src/platform/win32/imgui_files)
add_library(oviquel_imgui_files STATIC ${OVIQUEL_IMGUI_FILES}.cpp)
target_include_directories(oviquel_imgui_files PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(oviquel_imgui_files PRIVATE oviquel_warnings)
target_compile_definitions(imgui_backends PUBLIC "IMGUI_USER_CONFIG=\"${OVIQUEL_IMGUI_FILES}.h\"")
target_link_libraries(imgui_backends PUBLIC oviquel_imgui_files)

# --- The system libraries the Windows side calls into -----------------------
# ole32: COM; comctl32: LoadIconMetric; shell32: Shell_NotifyIconW; pathcch:
# PathCchRemoveFileSpec; advapi32: the registry; uuid: the SDK's interface ids;
# version: the executables' version resources (the applications' names);
# shlwapi: SHLoadIndirectString (sessions' indirect display names).
set(OVIQUEL_WIN32_LIBRARIES ole32 oleaut32 uuid comctl32 shell32 pathcch advapi32 user32 gdi32
  dwrite version shlwapi)

# --- GoogleTest ---------------------------------------------------------------
if(OVIQUEL_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${OVIQUEL_GTEST_SOURCE_DIR} ${OVIQUEL_DEPS_DIR}/googletest-build EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
  # tests/ asks for find_package(GTest) as on Linux; the targets exist already.
  file(WRITE ${OVIQUEL_DEPS_DIR}/gtest-config/GTestConfig.cmake
       "# GoogleTest is built from source by the Windows build; nothing to import.\n")
  set(GTest_DIR ${OVIQUEL_DEPS_DIR}/gtest-config CACHE PATH "" FORCE)
  # The test programs run under Wine, so list their tests when ctest runs,
  # not while building.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
