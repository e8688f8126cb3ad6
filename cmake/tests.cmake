# Tests: unit tests of drawing and shell (tests/unit), tests of the portable terminal layer decoded in
# libvterm (tests/terminal), platform tests against real components (tests/platform: pseudo-terminals,
# ALSA file devices), end-to-end scripts (tests/e2e/*.sh), and the benchmark.
# Each test carries the label of its kind (unit, terminal, platform, export, tools, e2e, proof), and
# the few that take minutes also `slow`, so that `ctest -LE 'proof|slow'` is the quick loop.
find_package(GTest REQUIRED)
include(GoogleTest)
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)

file(GLOB KAXO_UNIT_TESTS CONFIGURE_DEPENDS tests/unit/*.cpp)
add_executable(kaxo_unit_tests ${KAXO_UNIT_TESTS})
target_link_libraries(kaxo_unit_tests PRIVATE kaxo_shell GTest::gtest_main)
target_compile_definitions(kaxo_unit_tests PRIVATE KAXO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
gtest_discover_tests(kaxo_unit_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)

file(GLOB KAXO_TERMINAL_TESTS CONFIGURE_DEPENDS tests/terminal/*.cpp)
add_executable(kaxo_terminal_tests ${KAXO_TERMINAL_TESTS})
target_link_libraries(kaxo_terminal_tests PRIVATE kaxo_shell PkgConfig::VTERM GTest::gtest_main)
target_compile_definitions(kaxo_terminal_tests PRIVATE
  KAXO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KAXO_BINARY_DIR="${CMAKE_BINARY_DIR}")
# The golden screens compare with what kaxo-frame draws: never against a stale build of it.
add_dependencies(kaxo_terminal_tests kaxo-frame)
gtest_discover_tests(kaxo_terminal_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS terminal)

file(GLOB KAXO_PLATFORM_TESTS CONFIGURE_DEPENDS tests/platform/*.cpp)
if(KAXO_PLATFORM_TESTS)
  add_executable(kaxo_platform_tests ${KAXO_PLATFORM_TESTS})
  target_link_libraries(kaxo_platform_tests PRIVATE kaxo_shell PkgConfig::VTERM GTest::gtest_main)
  target_compile_definitions(kaxo_platform_tests PRIVATE
    KAXO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KAXO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # The golden and end-to-end tests run kaxo-frame and kaxo: never against stale builds of them.
  add_dependencies(kaxo_platform_tests kaxo kaxo-frame)
  gtest_discover_tests(kaxo_platform_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS platform)
endif()

file(GLOB KAXO_E2E_SCRIPTS CONFIGURE_DEPENDS tests/e2e/*.sh)
foreach(script ${KAXO_E2E_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME e2e_${name} COMMAND bash ${script} $<TARGET_FILE:kaxo> $<TARGET_FILE:kaxo-frame> ${CMAKE_SOURCE_DIR})
  # 77: the script found this machine lacks what it tests (it says what).
  set_tests_properties(e2e_${name} PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 LABELS e2e)
endforeach()
# Installs into a scratch prefix, which configures and builds a release tree of its own.
if(TEST e2e_install)
  set_tests_properties(e2e_install PROPERTIES LABELS "e2e;slow")
endif()

file(GLOB KAXO_BENCH_SOURCES CONFIGURE_DEPENDS bench/*.cpp)
if(KAXO_BENCH_SOURCES)
  add_executable(kaxo-bench ${KAXO_BENCH_SOURCES})
  target_link_libraries(kaxo-bench PRIVATE kaxo_shell)
endif()
