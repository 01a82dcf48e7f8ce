# cmake -DPROGRAM=<file> -P NoWindows.cmake: fails when the program loads one of Qt's window
# modules, as ldd lists them.
if(NOT PROGRAM)
    message(FATAL_ERROR "PROGRAM not given")
endif()
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries ERROR_VARIABLE error
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "ldd cannot read ${PROGRAM}: ${error}")
endif()
string(REGEX MATCHALL "libQt6(Gui|Widgets|PrintSupport|Svg|SvgWidgets|OpenGL|OpenGLWidgets|WebEngineCore|WebEngineWidgets)\\.so[.0-9]*"
       windows "${libraries}")
if(windows)
    list(REMOVE_DUPLICATES windows)
    message(FATAL_ERROR "${PROGRAM} loads window modules: ${windows}")
endif()
message(STATUS "${PROGRAM} loads no window module")
