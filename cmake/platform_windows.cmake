# Windows platform layer: Win32 console, C runtime keyboard, multimedia timer, MessageBoxA, MCI music.
file(GLOB KAXO_PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*_win32.cpp)
add_library(kaxo_platform STATIC ${KAXO_PLATFORM_SOURCES})
target_include_directories(kaxo_platform PUBLIC src)
target_link_libraries(kaxo_platform PUBLIC kaxo_terminal)
# winmm: timeGetTime, waveOutGetNumDevs, mciSendStringA.
target_link_libraries(kaxo_platform PUBLIC winmm)
# One self-contained exe: no libstdc++, libgcc or winpthread DLLs to ship beside it.
target_link_options(kaxo_platform INTERFACE -static -static-libgcc -static-libstdc++)
