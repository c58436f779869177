# The Qt DLLs and plugins a Windows window program loads: put beside each program
# built here, so it runs from the build folder (and under wine) as it runs once
# installed, and installed beside the programs by packaging/windows/.
# PrintSupport is the plot library's (QCustomPlot's) and loads nothing more.
set(QV_QT_DLL_TARGETS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
# Qt's libraries carry the compiler's runtime inside; its plugins load it as
# DLLs (libstdc++ and what it needs), which come from the compiler beside them.
set(QV_MINGW_RUNTIME_DLLS)
foreach(name libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
                  OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${dll}" OR NOT EXISTS "${dll}")
    message(FATAL_ERROR "The compiler's ${name}, which Qt's plugins load, is not to be found")
  endif()
  file(REAL_PATH "${dll}" dll)
  list(APPEND QV_MINGW_RUNTIME_DLLS ${dll})
endforeach()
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
  foreach(dll IN LISTS QV_MINGW_RUNTIME_DLLS)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dll} $<TARGET_FILE_DIR:${target}>)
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
  install(FILES ${QV_MINGW_RUNTIME_DLLS} DESTINATION ${destination})
  set(plugins ${QV_QT_PLUGINS})
  while(plugins)
    list(POP_FRONT plugins folder plugin)
    # The offscreen platform is for tests only.
    if(NOT plugin STREQUAL "Qt6::QOffscreenIntegrationPlugin")
      install(FILES $<TARGET_FILE:${plugin}> DESTINATION ${destination}/${folder})
    endif()
  endwhile()
endfunction()
