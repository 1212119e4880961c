# Cross-build for 64-bit Windows with the mingw-w64 toolchain:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#   cmake --build build-windows
# The runtime is linked in statically, so txtsite.exe runs alone, on a bare
# Windows machine as well as under Wine, without the toolchain's DLLs beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TXTSITE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TXTSITE_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${TXTSITE_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${TXTSITE_MINGW_PREFIX}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Headers and libraries come from the target's sysroot only; programs run at
# build time come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TXTSITE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
