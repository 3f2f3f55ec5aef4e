# One options target linked by every target, so flags are set in one place.
add_library(quillrake_options INTERFACE)
target_compile_features(quillrake_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(quillrake_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wold-style-cast -Woverloaded-virtual -Wnon-virtual-dtor
  # clang's -Wconversion also reports sign changes, which GCC's leaves out for C++; asking
  # neither keeps one set of warnings, so code that builds clean with one builds with the other.
  $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>
  $<$<BOOL:${QUILLRAKE_WARNINGS_AS_ERRORS}>:-Werror>)
target_compile_definitions(quillrake_options INTERFACE
  _GLIBCXX_ASSERTIONS QT_NO_KEYWORDS QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
target_include_directories(quillrake_options INTERFACE ${PROJECT_SOURCE_DIR}/src)

# Registers a GoogleTest executable that uses the shared test main.
function(quillrake_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()  # a library whose tests have not landed yet
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quillrake_test_main ${ARG_LIBS} quillrake_options)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES ENVIRONMENT "QUILLRAKE_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;QT_QPA_PLATFORM=offscreen")
endfunction()
