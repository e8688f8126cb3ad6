# Exporters: PNG stills (libpng, FreeType), animated GIF excerpts (giflib) and asciicast recordings.
# Only kaxo-frame links them; the show itself never does.
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
find_package(GIF REQUIRED)

file(GLOB KAXO_EXPORT_SOURCES CONFIGURE_DEPENDS src/export/*.cpp)
add_library(kaxo_export STATIC ${KAXO_EXPORT_SOURCES})
target_link_libraries(kaxo_export PUBLIC kaxo_shell PNG::PNG Freetype::Freetype GIF::GIF)

add_executable(kaxo-frame src/kaxo_frame/main.cpp)
target_link_libraries(kaxo-frame PRIVATE kaxo_export)

if(KAXO_TESTS)
  file(GLOB KAXO_EXPORT_TESTS CONFIGURE_DEPENDS tests/export/*.cpp)
  if(KAXO_EXPORT_TESTS)
    add_executable(kaxo_export_tests ${KAXO_EXPORT_TESTS})
    target_link_libraries(kaxo_export_tests PRIVATE kaxo_export PkgConfig::VTERM GTest::gtest_main)
    target_compile_definitions(kaxo_export_tests PRIVATE
      KAXO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KAXO_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_dependencies(kaxo_export_tests kaxo-frame)
    gtest_discover_tests(kaxo_export_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS export)
  endif()
endif()
