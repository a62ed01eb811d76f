# The two functions every folder uses: one static library per folder, and its test executable beside it.

set(VN_WARNING_FLAGS -Wall -Wextra -Werror)

set(VN_SANITIZER_FLAGS "")
if(VN_SANITIZE)
  string(REPLACE ";" "," _vn_sanitizers "${VN_SANITIZE}")
  set(VN_SANITIZER_FLAGS -fsanitize=${_vn_sanitizers} -fno-omit-frame-pointer)
  if("undefined" IN_LIST VN_SANITIZE)
    list(APPEND VN_SANITIZER_FLAGS -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${VN_SANITIZER_FLAGS})
  add_link_options(${VN_SANITIZER_FLAGS})
endif()

# vn_add_library(<name> [SOURCES <files...>] [DEPS <targets...>])
# A static, position-independent library with the repository root as include path and our warning flags.
# Without sources it is a header-only interface library.
function(vn_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VN_WARNING_FLAGS})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# vn_add_tests(<library> LABEL <label> SOURCES <files...> [DEPS <targets...>] [EXTRA_LABELS <labels...>])
# <library>_test links the library and GoogleTest; every test case is registered with CTest under LABEL,
# the folder's top-level name, so that `ctest -L dsp` runs one subsystem.
function(vn_add_tests library)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS;EXTRA_LABELS" ${ARGN})
  set(target ${library}_test)
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${VN_WARNING_FLAGS})
  target_link_libraries(${target} PRIVATE ${library} ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS ${ARG_LABEL})
  # Discovery writes its properties out as a flat argument list, which splits a list of labels into
  # property names. The extra labels are set by a script that CTest reads after the discovered tests.
  if(ARG_EXTRA_LABELS)
    set(labels_script "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
    file(WRITE "${labels_script}"
      "if(${target}_TESTS)\n"
      "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${ARG_LABEL};${ARG_EXTRA_LABELS}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_script}")
  endif()
endfunction()

# vn_add_benchmark(<name> SOURCES <files...> DEPS <targets...>)
function(vn_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VN_WARNING_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
