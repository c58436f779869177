# The hardening Debian builds its packages with, as dpkg-buildflags gives it with
# every hardening feature on: fortified C library calls, the stack protector,
# format checks, a read-only relocation table bound at start (relro, bindnow)
# and position-independent programs (the compiler's default on Debian). The
# optimisation and debug flags stay the build type's.
find_program(QV_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT QV_DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found: building without Debian's hardening flags")
  return()
endif()

function(qv_debian_buildflags variable out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${QV_DPKG_BUILDFLAGS} --get ${variable}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-g|-O[0-9s]?|-ffile-prefix-map=.*)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

qv_debian_buildflags(CPPFLAGS qv_cppflags)
qv_debian_buildflags(CXXFLAGS qv_cxxflags)
qv_debian_buildflags(LDFLAGS qv_ldflags)
add_compile_options(${qv_cppflags} ${qv_cxxflags})
add_link_options(${qv_ldflags})
message(STATUS "Debian's hardening flags: ${qv_cppflags} ${qv_cxxflags} ${qv_ldflags}")
