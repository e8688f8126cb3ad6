# POSIX platform layer: terminal console, keyboard, clock, message box; music via libmpg123 and ALSA.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)

file(GLOB KAXO_PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*_posix.cpp)
add_library(kaxo_platform STATIC ${KAXO_PLATFORM_SOURCES})
target_include_directories(kaxo_platform PUBLIC src)
target_link_libraries(kaxo_platform PUBLIC kaxo_terminal)
target_link_libraries(kaxo_platform PUBLIC PkgConfig::MPG123 PkgConfig::ALSA Threads::Threads)
