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
  # Sanitized executables each carry every library they link, with the sanitizers' data for every check site
  # (over 150 MB in the largest) and their line tables. lld on one thread links them in a little over half of
  # gold's CPU time (the instance's threads test program 3.3 s against 6.4), and a two-core machine has no
  # core to spare for its threads while ninja runs three jobs. Compressed debug sections keep the build at
  # about half its size on disk (stack traces still name files and lines).
  add_link_options(-fuse-ld=lld LINKER:--threads=1 LINKER:--compress-debug-sections=zlib)
  # Linked position-dependent, an AddressSanitizer test program starts without the dynamic loader writing
  # every one of those relocations into a copied page: that start was three quarters of the time the tests
  # took (over a second for the largest, run once per test). ThreadSanitizer's programs stay position-
  # independent, as its memory layout expects.
  if("address" IN_LIST VN_SANITIZE)
    add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
  endif()
  # Thin archives name their objects instead of holding a copy: the sanitized libraries' objects are not
  # stored twice on a CI machine's disk (0.6 GB of the sanitized build's 9).
  foreach(_vn_lang C CXX)
    set(CMAKE_${_vn_lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${_vn_lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
  endforeach()
endif()

# Outside the sanitized builds the module's code that a render runs is laid out together, in the order of
# plugin/module/render_order.txt (scripts/module-order.sh writes it): a process maps the code it first runs
# 64 KB at a time, and on a virtual machine each page so mapped costs about 2 µs. Spread over the module's
# 8 MB, a render's 0.9 MB took 80 such faults, mapping 5 MB. Each function needs a section of its own and the
# ordering needs lld 15 or later: lld 14, the sanitized builds' linker, packs relative relocations without
# the version need glibc insists on. Without one (Debian's lld-16) the module links as before.
set(VN_ORDERING_LLD_DIR "")
if(NOT VN_SANITIZE)
  find_program(VN_ORDERING_LLD ld.lld
    PATHS /usr/lib/llvm-19/bin /usr/lib/llvm-18/bin /usr/lib/llvm-17/bin /usr/lib/llvm-16/bin /usr/lib/llvm-15/bin
    NO_DEFAULT_PATH)
  if(VN_ORDERING_LLD)
    get_filename_component(VN_ORDERING_LLD_DIR "${VN_ORDERING_LLD}" DIRECTORY)
    add_compile_options(-ffunction-sections)
  else()
    message(STATUS "No lld 15 or later: the module's code is linked in its usual order")
  endif()
endif()

# Test and benchmark sources check the code they drive, which its libraries compile with every check; the
# undefined-behaviour checks on their own statements nearly double their compile time on a two-core CI
# machine, so those files are built with the address checks only. Their address checks are calls into the
# runtime rather than inline code: the same checks in a tenth less compile time. The libraries keep theirs
# inline, as the tests spend their time in the libraries' loops: calls there made the test run a sixth longer.
set(VN_DRIVER_SANITIZER_FLAGS "")
if("undefined" IN_LIST VN_SANITIZE)
  list(APPEND VN_DRIVER_SANITIZER_FLAGS -fno-sanitize=undefined)
endif()
if("address" IN_LIST VN_SANITIZE)
  list(APPEND VN_DRIVER_SANITIZER_FLAGS --param=asan-instrumentation-with-call-threshold=0)
endif()

# GCC 12's optimiser sees overlapping copies and frees of non-heap objects inside the standard library's string
# and vector code where the tests' inlined helpers make none (-Wrestrict, -Wfree-nonheap-object): in optimised
# test and benchmark sources they stay warnings, so that a Release build with tests builds.
set(VN_DRIVER_WARNING_FLAGS ${VN_WARNING_FLAGS})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  foreach(warning restrict free-nonheap-object)
    list(APPEND VN_DRIVER_WARNING_FLAGS $<$<NOT:$<CONFIG:Debug>>:-Wno-error=${warning}>)
  endforeach()
endif()

# _vn_register(<name> <testonly> <deps> <built-variable>)
# Records a target for vn_check_test_only_links: a TESTONLY one as test-only, any other with its deps.
# Sets <built-variable> to false when the target is not built (a TESTONLY one without tests or benchmarks).
function(_vn_register name testonly deps built)
  set(${built} TRUE PARENT_SCOPE)
  if(testonly)
    if(NOT BUILD_TESTING AND NOT VN_BUILD_BENCHMARKS)
      set(${built} FALSE PARENT_SCOPE)
      return()
    endif()
    set_property(GLOBAL APPEND PROPERTY VN_TEST_ONLY_LIBRARIES ${name})
  else()
    set_property(GLOBAL APPEND PROPERTY VN_MODULE_LIBRARIES ${name})
    set_property(GLOBAL PROPERTY VN_DEPS_OF_${name} "${deps}")
  endif()
endfunction()

# vn_add_library(<name> [TESTONLY] [OBJECTS] [SOURCES <files...>] [DEPS <targets...>])
# A static, position-independent library with the repository root as include path and our warning flags.
# Without sources it is a header-only interface library. TESTONLY marks code that only tests use (hosts,
# fakes, allocation hooks, their `*_test_support.*` files): it is built only for tests and benchmarks, and
# no library of the module may link it (vn_check_test_only_links, at the end of the root CMakeLists.txt).
# OBJECTS links its objects into every target that names it, whether or not anything there calls them yet:
# for a library that defines a function a library linked after it calls.
function(vn_add_library name)
  cmake_parse_arguments(ARG "TESTONLY;OBJECTS" "" "SOURCES;DEPS" ${ARGN})
  _vn_register(${name} "${ARG_TESTONLY}" "${ARG_DEPS}" built)
  if(NOT built)
    return()
  endif()
  if(NOT ARG_SOURCES)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
    return()
  endif()
  if(ARG_OBJECTS)
    add_library(${name} OBJECT ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VN_WARNING_FLAGS})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# vn_add_module(<name> [TESTONLY] SOURCES <files...> [DEPS <targets...>])
# A shared module that exports exactly the entry points of plugin/module/exports.map (version script), has
# no undefined symbol and re-exports nothing of the static libraries it links. The shipped module is checked
# like a library of the module (it may link no TESTONLY library); a TESTONLY module, a stand-in for it that
# tests load, is built only for tests and benchmarks and nothing of the module may link it.
function(vn_add_module name)
  cmake_parse_arguments(ARG "TESTONLY" "" "SOURCES;DEPS" ${ARGN})
  _vn_register(${name} "${ARG_TESTONLY}" "${ARG_DEPS}" built)
  if(NOT built)
    return()
  endif()
  set(exports "${PROJECT_SOURCE_DIR}/plugin/module/exports.map")
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VN_WARNING_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${CMAKE_DL_LIBS})
  # Relative relocations packed (DT_RELR, glibc 2.36 on): the module's twenty thousand take 3 KB instead
  # of 480, which the loader reads and applies faster each time a host opens the module. Not with lld 14,
  # which the sanitized builds link with: it packs them without the version need glibc then insists on.
  set(packed_relocations "")
  if(NOT VN_SANITIZE)
    set(packed_relocations "LINKER:-z,pack-relative-relocs")
  endif()
  target_link_options(${name} PRIVATE "LINKER:--version-script=${exports}" "LINKER:--no-undefined"
                      "LINKER:--exclude-libs,ALL" ${packed_relocations})
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${exports})
  if(VN_ORDERING_LLD_DIR AND NOT ARG_TESTONLY)
    # Names the order file no longer holds, or that this build lacks, are skipped.
    set(order "${PROJECT_SOURCE_DIR}/plugin/module/render_order.txt")
    target_link_options(${name} PRIVATE -fuse-ld=lld "-B${VN_ORDERING_LLD_DIR}/"
                        "LINKER:--symbol-ordering-file=${order}" "LINKER:--no-warn-symbol-ordering")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${order})
  endif()
endfunction()

# vn_add_concurrency_target()
# `concurrency_tests` builds exactly the test executables labelled `concurrency`, so that the
# ThreadSanitizer configuration compiles only what it runs.
function(vn_add_concurrency_target)
  get_property(targets GLOBAL PROPERTY VN_CONCURRENCY_TESTS)
  if(targets)
    add_custom_target(concurrency_tests)
    add_dependencies(concurrency_tests ${targets})
  endif()
endfunction()

# vn_check_test_only_links()
# Fails the configuration when a library of the module links a TESTONLY library.
function(vn_check_test_only_links)
  get_property(test_only GLOBAL PROPERTY VN_TEST_ONLY_LIBRARIES)
  get_property(module_libraries GLOBAL PROPERTY VN_MODULE_LIBRARIES)
  foreach(library IN LISTS module_libraries)
    get_property(deps GLOBAL PROPERTY VN_DEPS_OF_${library})
    foreach(dep IN LISTS deps)
      if(dep IN_LIST test_only)
        message(FATAL_ERROR "${library} links the test-only library ${dep}")
      endif()
    endforeach()
  endforeach()
endfunction()

# vn_add_tests(<name> LABEL <label> SOURCES <files...> [DEPS <targets...>] [EXTRA_LABELS <labels...>]
#              [SCREENSHOTS])
# <name>_test links the library <name> when there is one, DEPS and GoogleTest; a folder gives a second
# executable its own name (`<folder>_threads`) without declaring a library for it. Its tests are registered
# with CTest under LABEL, the folder's top-level name, so that `ctest -L dsp` runs one subsystem: the program
# whole as one CTest test, or each case on its own with VN_TEST_EACH_CASE.
# SCREENSHOTS gives the tests VN_SCREENSHOT_DIR, the folder in the build tree where they keep pictures for a
# person to look at.
function(vn_add_tests name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "SCREENSHOTS" "LABEL" "SOURCES;DEPS;EXTRA_LABELS" ${ARGN})
  set(target ${name}_test)
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${VN_DRIVER_WARNING_FLAGS} ${VN_DRIVER_SANITIZER_FLAGS})
  # Test support headers that keep state per test case know by it that GoogleTest runs the program.
  target_compile_definitions(${target} PRIVATE VN_GTEST)
  if(ARG_SCREENSHOTS)
    target_compile_definitions(${target} PRIVATE VN_SCREENSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/screenshots")
  endif()
  if(TARGET ${name})
    target_link_libraries(${target} PRIVATE ${name})
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  if("concurrency" IN_LIST ARG_EXTRA_LABELS)
    set_property(GLOBAL APPEND PROPERTY VN_CONCURRENCY_TESTS ${target})
  endif()
  if(NOT VN_TEST_EACH_CASE)
    add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set(labels ${ARG_LABEL} ${ARG_EXTRA_LABELS})
    set_tests_properties(${target} PROPERTIES LABELS "${labels}")
    return()
  endif()
  # Listing the tests runs the sanitized executable, which a loaded CI machine can hold up for far longer
  # than the 5 s GoogleTest's module allows by default.
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 300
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
  target_compile_options(${name} PRIVATE ${VN_DRIVER_WARNING_FLAGS} ${VN_DRIVER_SANITIZER_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
