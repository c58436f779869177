# Gives a Windows program the project's icon and a version resource naming the
# product, the version and the git revision it was built from.
set(QV_WINDOWS_ICON ${CMAKE_SOURCE_DIR}/packaging/windows/quorvantidel.ico)

function(qv_add_windows_resource target description)
  set(QV_RESOURCE_NAME ${target})
  set(QV_RESOURCE_DESCRIPTION "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # The revision header is written at build time; the resource is compiled again
  # when it changes.
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/platform/generated/qv_revision.h;${QV_WINDOWS_ICON}"
    INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/platform/generated)
  add_dependencies(${target} qv_revision_header)
endfunction()
