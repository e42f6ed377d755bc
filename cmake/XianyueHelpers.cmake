# xianyue_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [SCREEN width height dpi])
# A QtTest executable registered with CTest; it runs on the offscreen platform so no display is
# needed, with a private home so tests never touch the user's own data. Its screen is a desktop
# of 1920 x 1080 at 100 % unless SCREEN names another (dpi 144 is 150 % scaling).
function(xianyue_add_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;SCREEN" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE xianyue_flags Qt6::Test ${T_LIBS})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    xianyue_add_test_run(NAME ${T_NAME} TARGET ${T_NAME} TIMEOUT "${T_TIMEOUT}" SCREEN ${T_SCREEN})
endfunction()

# xianyue_add_test_run(NAME name TARGET test [SCREEN width height dpi])
# Registers one more run of a test executable, e.g. on another screen.
function(xianyue_add_test_run)
    cmake_parse_arguments(T "" "NAME;TARGET;TIMEOUT" "SCREEN" ${ARGN})
    if(NOT T_SCREEN)
        set(T_SCREEN 1920 1080 96)
    endif()
    list(GET T_SCREEN 0 width)
    list(GET T_SCREEN 1 height)
    list(GET T_SCREEN 2 dpi)
    # The offscreen platform's own screen is 800 x 600, smaller than the program's windows.
    set(screen_file ${CMAKE_BINARY_DIR}/test-screens/${width}x${height}-${dpi}.json)
    file(WRITE ${screen_file} "{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, \"width\": ${width}, \"height\": ${height}, \"logicalDpi\": ${dpi}, \"logicalBaseDpi\": 96}]}\n")
    add_test(NAME ${T_NAME} COMMAND ${T_TARGET})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set(home ${CMAKE_BINARY_DIR}/test-home/${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${screen_file};XDG_DATA_HOME=${home}/data;XDG_CONFIG_HOME=${home}/config;XDG_CACHE_HOME=${home}/cache;QT_LOGGING_RULES=qt.qpa.*=false")
endfunction()

# Adds every direct sub-folder of the current source folder that has a CMakeLists.txt, so that
# several units can keep their own build files side by side.
function(xianyue_add_child_folders)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
        ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
                AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
