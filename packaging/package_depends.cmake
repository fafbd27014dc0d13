# Read by cpack: the package's Depends, from what the player and its embedded engine link,
# plus what the player loads with dlopen (nothing now).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps REQUIRED)
# dpkg-shlibdeps wants a source package around the files it looks at.
set(work ${CPACK_PACKAGE_DIRECTORY}/_shlibdeps)
file(REMOVE_RECURSE ${work})
file(WRITE ${work}/debian/control "Source: ondelys\n\nPackage: ondelys\nArchitecture: any\n")
execute_process(COMMAND ${DPKG_SHLIBDEPS} -O ${CPACK_ONDELYS_ELF_FILES}
  WORKING_DIRECTORY ${work} OUTPUT_VARIABLE shlibdeps ERROR_VARIABLE shlibdeps_errors RESULT_VARIABLE failed)
if(failed OR NOT shlibdeps MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${shlibdeps_errors}")
endif()
# TagLib is linked now, so dpkg-shlibdeps names it with the rest.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
file(REMOVE_RECURSE ${work})
