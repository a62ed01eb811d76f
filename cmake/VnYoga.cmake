# Yoga, the flex layout engine: the C++ core of the npm package react-native@0.86.3, which
# scripts/install-deps.sh unpacks into build/_deps. Built here rather than through the package's own
# CMakeLists.txt, whose defaults add -Wall -Werror and link-time optimisation; its warnings are off and its
# headers are system includes, so our warnings-as-errors build never sees them.
set(VN_YOGA_DIR "${PROJECT_SOURCE_DIR}/build/_deps/yoga-0.86.3")
if(NOT EXISTS "${VN_YOGA_DIR}/yoga/Yoga.h")
  message(FATAL_ERROR "Yoga is missing from ${VN_YOGA_DIR}: run scripts/install-deps.sh")
endif()

# The sources the package's yoga/CMakeLists.txt globs (*.cpp and */*.cpp), listed so that another release
# of the package shows up as a build error instead of a silent change.
set(_vn_yoga_sources
  YGConfig.cpp YGEnums.cpp YGNode.cpp YGNodeLayout.cpp YGNodeStyle.cpp YGPixelGrid.cpp YGValue.cpp
  algorithm/AbsoluteLayout.cpp algorithm/Baseline.cpp algorithm/Cache.cpp algorithm/CalculateLayout.cpp
  algorithm/FlexLine.cpp algorithm/PixelGrid.cpp
  config/Config.cpp
  debug/AssertFatal.cpp debug/Log.cpp
  event/event.cpp
  node/LayoutResults.cpp node/Node.cpp)
list(TRANSFORM _vn_yoga_sources PREPEND "${VN_YOGA_DIR}/yoga/")

add_library(yogacore STATIC ${_vn_yoga_sources})
target_include_directories(yogacore SYSTEM PUBLIC "${VN_YOGA_DIR}")
target_compile_options(yogacore PRIVATE -w)
# Batched, all in one but the event source, whose names clash with the node's: compiled one by one they
# spent most of their time parsing the same headers.
set_target_properties(yogacore PROPERTIES UNITY_BUILD_MODE GROUP)
set(_vn_yoga_batched ${_vn_yoga_sources})
list(FILTER _vn_yoga_batched EXCLUDE REGEX "/event/event\\.cpp$")
set_source_files_properties(${_vn_yoga_batched} PROPERTIES UNITY_GROUP yoga)
