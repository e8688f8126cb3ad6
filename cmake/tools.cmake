# The composing tool: kaxo-compose renders the soundtrack to a WAV file (tools/compose), and its test.
file(GLOB KAXO_COMPOSE_SOURCES CONFIGURE_DEPENDS tools/compose/*.cpp)
list(FILTER KAXO_COMPOSE_SOURCES EXCLUDE REGEX "/main\\.cpp$")
add_library(kaxo_compose_lib STATIC ${KAXO_COMPOSE_SOURCES})
# The show times live with the scenes, which the soundtrack follows.
target_include_directories(kaxo_compose_lib PUBLIC tools/compose src)

add_executable(kaxo-compose tools/compose/main.cpp)
target_link_libraries(kaxo-compose PRIVATE kaxo_compose_lib)

if(KAXO_TESTS)
  file(GLOB KAXO_TOOL_TESTS CONFIGURE_DEPENDS tests/tools/*.cpp)
  if(KAXO_TOOL_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
    # The tests examine one rendering made at build time, so that each test process need not render again.
    set(KAXO_COMPOSE_WAV ${CMAKE_BINARY_DIR}/compose/kaxo.wav)
    add_custom_command(OUTPUT ${KAXO_COMPOSE_WAV}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/compose
      COMMAND kaxo-compose ${KAXO_COMPOSE_WAV}
      DEPENDS kaxo-compose
      COMMENT "Rendering the soundtrack for the composer's tests"
      VERBATIM)
    add_custom_target(kaxo_compose_wav DEPENDS ${KAXO_COMPOSE_WAV})
    add_executable(kaxo_tool_tests ${KAXO_TOOL_TESTS})
    target_link_libraries(kaxo_tool_tests PRIVATE kaxo_compose_lib GTest::gtest_main)
    target_compile_definitions(kaxo_tool_tests PRIVATE KAXO_COMPOSE_WAV="${KAXO_COMPOSE_WAV}"
      KAXO_COMPOSE_PATH="$<TARGET_FILE:kaxo-compose>" KAXO_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_dependencies(kaxo_tool_tests kaxo-compose kaxo_compose_wav)
    gtest_discover_tests(kaxo_tool_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS tools)
  endif()
endif()

# verify-exact: checks the drawing's fast routines against the operations they replace for every float
# argument they take. Too slow under the sanitizers, so it runs as a test in the other builds.
add_executable(verify-exact tools/verify_exact/main.cpp)
target_link_libraries(verify-exact PRIVATE kaxo_render Threads::Threads)
if(KAXO_TESTS AND NOT KAXO_SANITIZE)
  add_test(NAME verify_exact COMMAND verify-exact)
  set_tests_properties(verify_exact PROPERTIES TIMEOUT 900 LABELS "proof;slow")
endif()
