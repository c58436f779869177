# Writes the version and the git revision of the sources into a header, run at
# every build so that the revision is the one built. The header is rewritten only
# when its text changes, so an unchanged revision rebuilds nothing.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -P revision.cmake
# Sources that are not a git checkout of their own (a source tarball, even one
# unpacked inside another checkout) have the revision "unknown".
cmake_minimum_required(VERSION 3.25)
set(revision unknown)
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
  execute_process(COMMAND ${GIT_PROGRAM} rev-parse --show-toplevel
                  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE top RESULT_VARIABLE top_result
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  file(REAL_PATH "${SOURCE_DIR}" source_real)
  if(top_result EQUAL 0)
    file(REAL_PATH "${top}" top_real)
  endif()
  if(top_result EQUAL 0 AND top_real STREQUAL source_real)
    execute_process(COMMAND ${GIT_PROGRAM} describe --always --dirty
                    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE described RESULT_VARIABLE describe_result
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(describe_result EQUAL 0 AND NOT described STREQUAL "")
      set(revision "${described}")
    endif()
  endif()
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "// Generated at build time; do not edit.
#pragma once
#define QV_VERSION \"@VERSION@\"
#define QV_REVISION \"@revision@\"
" @ONLY)
