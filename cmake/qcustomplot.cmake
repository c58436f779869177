# QCustomPlot, the plot window's drawing library, built here from Debian's source
# package (scripts/qcustomplot_source.sh fetches it once per machine) for the Qt
# of this build, as a static library: target qv_qcustomplot. Its header is a
# system header here, so that its warnings do not fail a -Werror build.
set(QV_QCUSTOMPLOT_SOURCE_DIR "" CACHE PATH "QCustomPlot's sources (empty: fetched from Debian's source package)")
if(NOT QV_QCUSTOMPLOT_SOURCE_DIR)
  execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/qcustomplot_source.sh
                  OUTPUT_VARIABLE qv_qcp_dir OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE qv_qcp_status)
  if(NOT qv_qcp_status EQUAL 0)
    message(FATAL_ERROR "Fetching QCustomPlot's sources failed (scripts/qcustomplot_source.sh)")
  endif()
  set(QV_QCUSTOMPLOT_SOURCE_DIR "${qv_qcp_dir}" CACHE PATH "QCustomPlot's sources" FORCE)
endif()
if(NOT EXISTS "${QV_QCUSTOMPLOT_SOURCE_DIR}/qcustomplot.cpp")
  message(FATAL_ERROR "No QCustomPlot sources in \"${QV_QCUSTOMPLOT_SOURCE_DIR}\"")
endif()

find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
add_library(qv_qcustomplot STATIC ${QV_QCUSTOMPLOT_SOURCE_DIR}/qcustomplot.cpp ${QV_QCUSTOMPLOT_SOURCE_DIR}/qcustomplot.h)
set_target_properties(qv_qcustomplot PROPERTIES AUTOMOC ON)
# Someone else's code: built as its authors build it, without our warnings.
target_compile_options(qv_qcustomplot PRIVATE -w)
target_include_directories(qv_qcustomplot SYSTEM PUBLIC ${QV_QCUSTOMPLOT_SOURCE_DIR})
target_link_libraries(qv_qcustomplot PUBLIC Qt6::Widgets Qt6::PrintSupport)
# Its licence and the Debian source it was built from travel with the programs.
set(QV_QCUSTOMPLOT_LICENSE ${QV_QCUSTOMPLOT_SOURCE_DIR}/GPL.txt)
