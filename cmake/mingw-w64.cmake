# Cross build for 64-bit Windows with MinGW-w64. The posix thread model is
# the one whose C++ runtime has std::thread and std::mutex. Tests run under
# Wine through ctest.
#
#   cmake -S . -B build-mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OVIQUEL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OVIQUEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OVIQUEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${OVIQUEL_MINGW_PREFIX}-windres)
find_program(OVIQUEL_DLLTOOL ${OVIQUEL_MINGW_PREFIX}-dlltool REQUIRED)

# Only the MinGW sysroot is searched for headers and libraries, never the
# host's; programs (dlltool, apt-get) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${OVIQUEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained executable: no libstdc++, libgcc or winpthread DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
