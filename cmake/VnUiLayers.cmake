# The window core and ui/native include each other one way per folder: ui/core includes of ui/native only
# the drawing and text layers (ui/native/draw, ui/native/text), and those two include of ui/core only its
# geometry; the other ui/native folders are built on the window core. Run by CTest:
#   cmake -DVN_SOURCE_DIR=<root> -P cmake/VnUiLayers.cmake

# Appends to `faults` each include of a file under `folder` that names `included` but does not match `allowed`.
function(vn_check_includes folder included allowed)
  file(GLOB_RECURSE sources "${VN_SOURCE_DIR}/${folder}/*.h" "${VN_SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"${included}/")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "\"(${allowed})/")
        file(RELATIVE_PATH shown "${VN_SOURCE_DIR}" "${source}")
        list(APPEND faults "${shown}: ${line}")
      endif()
    endforeach()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

set(faults "")
vn_check_includes(ui/core ui/native "ui/native/draw|ui/native/text")
vn_check_includes(ui/native/draw ui/core "ui/core/geometry")
vn_check_includes(ui/native/text ui/core "ui/core/geometry")
if(faults)
  list(JOIN faults "\n  " shown)
  message(FATAL_ERROR "includes against the ui/core and ui/native layering:\n  ${shown}")
endif()
