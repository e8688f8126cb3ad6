# Cross-compiling kaxo.exe for 64-bit Windows with Debian's mingw-w64.
# The -posix compiler variant is needed: the default (win32 threads) one lacks std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KAXO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KAXO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KAXO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KAXO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KAXO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
