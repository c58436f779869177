# The Qt DLLs and plugins a Windows window program loads: put beside each program
# built here, so it runs from the build folder (and under wine) as it runs once
# installed, and installed beside the programs by packaging/windows/.
set(QV_QT_DLL_TARGETS Qt6::Core Qt6::Gui Qt6::Widgets)
# Subfolder beside the program, and the plugins Qt looks for there: the Windows
# desktop, the window-less platform the tests use, and the native Windows style.
set(QV_QT_PLUGINS
  platforms Qt6::QWindowsIntegrationPlugin
  platforms Qt6::QOffscreenIntegrationPlugin
  styles Qt6::QWindowsVistaStylePlugin)

function(qv_put_qt_beside target)
  set(commands)
  foreach(dll IN LISTS QV_QT_DLL_TARGETS)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${dll}> $<TARGET_FILE_DIR:${target}>)
  endforeach()
  set(plugins ${QV_QT_PLUGINS})
  while(plugins)
    list(POP_FRONT plugins folder plugin)
    list(APPEND commands
      COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/${folder}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${plugin}> $<TARGET_FILE_DIR:${target}>/${folder})
  endwhile()
  add_custom_command(TARGET ${target} POST_BUILD ${commands} VERBATIM)
endfunction()

function(qv_install_qt_runtime destination)
  foreach(dll IN LISTS QV_QT_DLL_TARGETS)
    install(FILES $<TARGET_FILE:${dll}> DESTINATION ${destination})
  endforeach()
  set(plugins ${QV_QT_PLUGINS})
  while(plugins)
    list(POP_FRONT plugins folder plugin)
    # The offscreen platform is for tests only.
    if(NOT plugin STREQUAL "Qt6::QOffscreenIntegrationPlugin")
      install(FILES $<TARGET_FILE:${plugin}> DESTINATION ${destination}/${folder})
    endif()
  endwhile()
endfunction()
