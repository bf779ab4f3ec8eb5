# Settings of this project's own targets. Not installed: a client or a plug-in
# author gets only OmbrixPlugin.cmake.

# Our own code: strict warnings, hidden symbols.
function(ombrix_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Adds every direct subfolder of the current source folder that has a CMakeLists.txt.
function(ombrix_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# A GoogleTest program whose cases ctest runs one process each, so that
# process-wide state (the plug-in ID counter, the UI loop) starts fresh per case.
function(ombrix_gtest name)
  add_executable(${name} ${ARGN})
  ombrix_strict(${name})
  target_link_libraries(${name} PRIVATE ombrix ombrix-test-support GTest::gtest_main GTest::gmock)
  # A restart requested by a test is only counted: a test program that started
  # itself again at its exit would never end.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ENVIRONMENT OMBRIX_RESTART_RECORD_ONLY=1)
endfunction()
