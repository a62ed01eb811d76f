# Third-party libraries, all from Debian packages (scripts/install-deps.sh). Their headers come in as
# system includes so that their own warnings do not fail our warnings-as-errors build.
find_package(PkgConfig REQUIRED)
find_package(fmt 9 REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(Threads REQUIRED)
# zlib, FFTW and TinyXML link from the static archives their -dev packages ship (position-independent code):
# the module then maps and binds three libraries fewer when it loads, about 1.5 ms of a render's start. SQLite
# stays a shared library: a second copy of it in one process would undo the other's locks on a registry file
# that both have open.
set(ZLIB_USE_STATIC_LIBS ON)
# The state chunk's compression.
find_package(ZLIB REQUIRED)
# Dense linear algebra of the equalizer's least-squares section fit; header-only.
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
# JsonCpp's headers live under jsoncpp/; the imported target brings them in as system includes.
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)

# vn_archive_target(<target> <pkg-config module>): an imported target for the module's static archive, with
# its package's include folders (system includes, as for any imported target) and what the archive needs.
function(vn_archive_target target module)
  pkg_check_modules(${target}_PACKAGE REQUIRED ${module})
  set(needs ${${target}_PACKAGE_STATIC_LIBRARIES})
  list(POP_FRONT needs name)
  find_library(${target}_ARCHIVE NAMES lib${name}.a HINTS ${${target}_PACKAGE_LIBRARY_DIRS} REQUIRED)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION "${${target}_ARCHIVE}"
    INTERFACE_INCLUDE_DIRECTORIES "${${target}_PACKAGE_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${needs}")
endfunction()

# TinyXML 2.6 reads and prints the layout files.
vn_archive_target(vn_tinyxml tinyxml)
# FFTW3 in single precision: the signal-processing kit's real FFTs.
vn_archive_target(vn_fftw3f fftw3f)

# vn_library_soname(<variable> <library file>): the soname a library found at build time is opened by at
# run time (Platform::LoadedLibrary), so that the module asks for the version it was built against.
function(vn_library_soname variable file)
  execute_process(COMMAND objdump -p "${file}" OUTPUT_VARIABLE headers RESULT_VARIABLE read)
  string(REGEX MATCH "SONAME +([^\n ]+)" soname "${headers}")
  if(NOT read EQUAL 0 OR NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "cannot read the soname of ${file}")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# vn_first_call_library(<source> <library file>): <source> lists functions of the library bound on their
# first call (platform/kernel/first_call.h); it gets the library's soname as VN_FIRST_CALL_SONAME and stays
# out of unity builds, as its functions are top-level assembly. In the folder that builds <source>.
function(vn_first_call_library source file)
  vn_library_soname(soname "${file}")
  set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
                              COMPILE_DEFINITIONS "VN_FIRST_CALL_SONAME=\"${soname}\"")
endfunction()

if(VN_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

# The flex layout engine, fetched from its npm package (not in Debian).
include(VnYoga)
