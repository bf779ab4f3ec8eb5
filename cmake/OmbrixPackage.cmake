# The installed package, and the same package in the build tree.
#
# find_package(Ombrix) gives Ombrix::ombrix (the host library, for client
# applications), Ombrix::platform, Ombrix::sdk (the plug-in SDK),
# Ombrix::check (the configuration checker) and the function ombrix_plugin.
# pkg-config gives ombrix (clients) and ombrix-plugin (plug-ins).
include(CMakePackageConfigHelpers)

set(OMBRIX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Ombrix)

install(EXPORT OmbrixTargets NAMESPACE Ombrix:: DESTINATION ${OMBRIX_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/OmbrixConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OmbrixConfig.cmake
  INSTALL_DESTINATION ${OMBRIX_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OmbrixConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/OmbrixConfig.cmake
  ${PROJECT_BINARY_DIR}/OmbrixConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/OmbrixPlugin.cmake
  DESTINATION ${OMBRIX_CMAKE_DIR})

# The build tree is a package too (Ombrix_DIR=<build folder>): the config file
# finds the targets and the plug-in function beside it, as it does when
# installed.
export(EXPORT OmbrixTargets NAMESPACE Ombrix:: FILE ${PROJECT_BINARY_DIR}/OmbrixTargets.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/OmbrixPlugin.cmake ${PROJECT_BINARY_DIR}/OmbrixPlugin.cmake COPYONLY)

# pkg-config files name their prefix relative to their own folder, so that an
# installed copy can be moved.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  # An absolute folder is not under the prefix: name every folder as given.
  set(OMBRIX_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(OMBRIX_PC_PREFIX "\${pcfiledir}/${up}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(OMBRIX_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(OMBRIX_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
foreach(pc ombrix ombrix-plugin)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
