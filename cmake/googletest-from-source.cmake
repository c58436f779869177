# GoogleTest for a cross build: the target system has no GoogleTest package, so
# Debian's sources (package googletest) are built with the cross compiler as part
# of the project, under the names the installed package gives its targets.
set(QV_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QV_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main gmock gmock_main)
  # Our warning options are for our code; GoogleTest keeps its own.
  set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "")
  if(NOT TARGET GTest::${target})
    add_library(GTest::${target} ALIAS ${target})
  endif()
endforeach()
