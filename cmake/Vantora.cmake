# Warnings for our own targets only; third-party headers come in as system includes.
function(vantora_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# A library of one source folder: every .cpp directly inside it and inside each of its ROOMS
# (subfolders named one by one, so that a folder such as a program's entry stays out).
function(vantora_library target)
    cmake_parse_arguments(PARSE_ARGV 1 L "" "" "ROOMS")
    set(_globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(_room IN LISTS L_ROOMS)
        list(APPEND _globs ${CMAKE_CURRENT_SOURCE_DIR}/${_room}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${_room}/*.h)
    endforeach()
    file(GLOB _src CONFIGURE_DEPENDS ${_globs})
    add_library(${target} STATIC ${_src})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    vantora_warnings(${target})
endfunction()

# One GoogleTest executable per test folder: every .cpp directly inside it. With GUI the test main
# makes a QApplication, otherwise a QCoreApplication.
# ENV: more environment of its tests (NAME=value items).
function(vantora_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 T "GUI" "" "ENV")
    file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_executable(${target} ${_src})
    if(T_GUI)
        set(_main vantora_test_main_gui)
    else()
        set(_main vantora_test_main)
    endif()
    target_link_libraries(${target} PRIVATE ${T_UNPARSED_ARGUMENTS} testsupport GTest::gtest GTest::gmock ${_main})
    vantora_warnings(${target})
    set(_env QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 ${T_ENV})
    gtest_discover_tests(${target}
        PROPERTIES ENVIRONMENT "${_env}"
        DISCOVERY_TIMEOUT 60)
endfunction()

# A program of ours: its run path is its own folder ("$ORIGIN") alone, in the build as where it is
# installed, so that it never names the folder it was built in.
function(vantora_own_folder_run_path target)
    set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")
endfunction()

# Link feature NO_AS_NEEDED: the library stays among the program's needed libraries even when no
# linked code refers to it yet.
set(CMAKE_LINK_LIBRARY_USING_NO_AS_NEEDED "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_NO_AS_NEEDED_SUPPORTED TRUE)
