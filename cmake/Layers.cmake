# The code stands in two layers. Engine libraries hold the logic, the statements, the postings and
# the layouts of notices and receipts as data; they link Qt Core and Sql and other engine
# libraries only, so the headless service and the engine's tests never load a widget. Window
# libraries sit above them. Within the windows, foundation's libraries serve every subsystem and
# must not reach a subsystem's windows or the shell.
#
# Each library says its layer when it is made; tavelro_check_layers() then walks every engine and
# foundation library's links, direct and inherited, and stops the configure at the first link
# that climbs.

set(TAVELRO_GUI_MODULES Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Svg Qt6::SvgWidgets
    Qt6::OpenGL Qt6::OpenGLWidgets Qt6::WebEngineCore Qt6::WebEngineWidgets)

function(tavelro_engine_library name)
    set_property(GLOBAL APPEND PROPERTY TAVELRO_ENGINE_LIBRARIES ${name})
endfunction()

# FOUNDATION marks a window library every subsystem may use.
function(tavelro_window_library name)
    cmake_parse_arguments(L "FOUNDATION" "" "" ${ARGN})
    set_property(GLOBAL APPEND PROPERTY TAVELRO_WINDOW_LIBRARIES ${name})
    if(L_FOUNDATION)
        set_property(GLOBAL APPEND PROPERTY TAVELRO_FOUNDATION_WINDOW_LIBRARIES ${name})
    endif()
endfunction()

# The libraries a target links, directly and through the libraries it links, each with the path
# that brought it in.
function(_tavelro_links target path out_names out_paths)
    set(names)
    set(paths)
    set(queue ${target})
    set(queue_paths ${path})
    set(seen)
    while(queue)
        list(POP_FRONT queue current)
        list(POP_FRONT queue_paths current_path)
        if(NOT TARGET ${current})
            continue()
        endif()
        get_target_property(type ${current} TYPE)
        set(links)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${current} LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(inherited ${current} INTERFACE_LINK_LIBRARIES)
        if(inherited)
            list(APPEND links ${inherited})
        endif()
        foreach(link ${links})
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(link MATCHES "^\\$<" OR link IN_LIST seen)
                continue()
            endif()
            list(APPEND seen ${link})
            list(APPEND names ${link})
            list(APPEND paths "${current_path} -> ${link}")
            list(APPEND queue ${link})
            list(APPEND queue_paths "${current_path} -> ${link}")
        endforeach()
    endwhile()
    set(${out_names} ${names} PARENT_SCOPE)
    set(${out_paths} ${paths} PARENT_SCOPE)
endfunction()

function(tavelro_check_layers)
    get_property(engine GLOBAL PROPERTY TAVELRO_ENGINE_LIBRARIES)
    get_property(windows GLOBAL PROPERTY TAVELRO_WINDOW_LIBRARIES)
    get_property(foundation_windows GLOBAL PROPERTY TAVELRO_FOUNDATION_WINDOW_LIBRARIES)
    foreach(lib ${engine})
        _tavelro_links(${lib} ${lib} names paths)
        foreach(name path IN ZIP_LISTS names paths)
            if(name IN_LIST windows OR name IN_LIST TAVELRO_GUI_MODULES)
                message(FATAL_ERROR "The engine library ${lib} links the window library ${name}: ${path}")
            endif()
        endforeach()
    endforeach()
    foreach(lib ${foundation_windows})
        _tavelro_links(${lib} ${lib} names paths)
        foreach(name path IN ZIP_LISTS names paths)
            if(name IN_LIST windows AND NOT name IN_LIST foundation_windows)
                message(FATAL_ERROR "The foundation library ${lib} links the window library ${name}: ${path}")
            endif()
        endforeach()
    endforeach()
endfunction()

# A program of the engine (the headless service, an engine test) must load no window module when
# it runs, whatever its links say: the script reads what the program needs with ldd and fails when
# Qt's Gui or Widgets (or a module above them) is among it.
set(TAVELRO_NO_WINDOWS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/NoWindows.cmake)

# Checks a program after every build of it; the build fails when it loads a window module.
function(tavelro_engine_program target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -P ${TAVELRO_NO_WINDOWS_SCRIPT}
        VERBATIM)
endfunction()
