# The mingw-w64 cross build with Qt: the project's toolchain (mingw-w64.cmake)
# and the Qt for Windows that scripts/qt_windows.sh builds once per machine,
# found through that script unless QV_WINDOWS_QT_DIR names another install.
if(NOT DEFINED ENV{QV_WINDOWS_QT_DIR})
  execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/qt_windows.sh --path
                  OUTPUT_VARIABLE qv_qt_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
  # The environment, unlike a variable, reaches the checks CMake compiles on its own.
  set(ENV{QV_WINDOWS_QT_DIR} "${qv_qt_dir}")
endif()
if(NOT EXISTS "$ENV{QV_WINDOWS_QT_DIR}/lib/cmake/Qt6/qt.toolchain.cmake")
  message(FATAL_ERROR "No Qt for Windows in \"$ENV{QV_WINDOWS_QT_DIR}\": run bash scripts/qt_windows.sh first")
endif()
set(QT_CHAINLOAD_TOOLCHAIN_FILE ${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
include("$ENV{QV_WINDOWS_QT_DIR}/lib/cmake/Qt6/qt.toolchain.cmake")
