# ombrix_plugin(<target>): makes a library target a plug-in (or context
# provider) that the Ombrix host can load. Installed with the package; the
# project's own sample and test plug-ins use it the same way.
#
#   add_library(myplugin MODULE myplugin.cpp)
#   ombrix_plugin(myplugin)                      # gives myplugin.so
#
# It links Ombrix::sdk (PRIVATE, so use the keyword form of
# target_link_libraries on the target), which brings the SDK headers,
# libombrix-platform, C++20 and -fno-optimize-sibling-calls (the host tells
# which plug-in called from the call's return address; a tail call would hide
# the plug-in). It also sets what cannot travel as a usage requirement:
#   - the host's language standard exactly (C++20, no GNU extensions):
#     standard-library objects cross the plug-in interfaces, so both sides
#     must agree on their layout;
#   - hidden visibility, inline functions included: only the entry points
#     marked OMBRIX_PLUGIN_EXPORT are exported;
#   - position-independent code;
#   - no "lib" prefix: the manifest's <dll> names the file as it is.
# The same compiler and C++ standard library as the host's build are up to the
# caller: CMake cannot check them.

function(ombrix_plugin target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "ombrix_plugin: there is no target named '${target}'")
  endif()
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "MODULE_LIBRARY" AND NOT type STREQUAL "SHARED_LIBRARY")
    message(FATAL_ERROR "ombrix_plugin: '${target}' is of type ${type}; a plug-in is a MODULE (or SHARED) library")
  endif()
  target_link_libraries(${target} PRIVATE Ombrix::sdk)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    CXX_STANDARD 20
    CXX_STANDARD_REQUIRED ON
    CXX_EXTENSIONS OFF
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
endfunction()
