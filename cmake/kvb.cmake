# Helpers shared by the subsystem folders.
#
# kvb_subsystem(NAME DEPS...): one static library from every .cpp of the
# folder, linked against the libraries of the subsystems below it, and (with
# KVB_TESTS) one test program from tests/*.cpp in KVB_TESTBIN_DIR, whose
# GoogleTest cases ctest runs one by one.
#
# kvb_testprogram(TARGET): puts a test, replay or generator program, or a
# helper program that a test starts, into KVB_TESTBIN_DIR instead of the
# program directory. A test finds its helpers there through KVB_TESTBIN_DIR.
#
# kvb_program(LIBRARY PROGRAM): the program prog/PROGRAM.cpp on LIBRARY;
# the test program of LIBRARY depends on it and finds it through the
# definition <PROGRAM in capitals>_PROGRAM.
#
# kvb_grammarprogram(LIBRARY PROGRAM): the same for a program on a committed
# grammar: ulgen turns grammar/PROGRAM.bnf of the folder into the parser
# tables gen/<folder>/PROGRAMtab.cpp and .h of the build tree (never edited
# by hand), compiled into LIBRARY.

function(kvb_testprogram target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KVB_TESTBIN_DIR})
endfunction()

function(kvb_subsystem name)
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARGN})
    set_property(GLOBAL APPEND PROPERTY KVB_LIBRARIES ${name})

    file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tsrcs AND KVB_TESTS)
        add_executable(${name}_tests ${tsrcs})
        kvb_testprogram(${name}_tests)
        target_link_libraries(${name}_tests PRIVATE ${name} GTest::gtest_main GTest::gmock)
        target_compile_definitions(${name}_tests PRIVATE
            KVB_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests"
            KVB_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
            KVB_TESTBIN_DIR="${KVB_TESTBIN_DIR}")
        gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES ENVIRONMENT "KVBTMP=${CMAKE_BINARY_DIR}/tmp")
        file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tmp)
    endif()
endfunction()

function(kvb_program lib prog)
    add_executable(${prog} prog/${prog}.cpp)
    target_link_libraries(${prog} PRIVATE ${lib})
    if(TARGET ${lib}_tests)
        add_dependencies(${lib}_tests ${prog})
        string(TOUPPER ${prog} upper)
        target_compile_definitions(${lib}_tests PRIVATE ${upper}_PROGRAM="$<TARGET_FILE:${prog}>")
    endif()
endfunction()

function(kvb_grammarprogram lib prog)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(gen ${CMAKE_BINARY_DIR}/gen/${folder})
    file(MAKE_DIRECTORY ${gen})
    set(grammar ${CMAKE_CURRENT_SOURCE_DIR}/grammar/${prog}.bnf)
    add_custom_command(
        OUTPUT ${gen}/${prog}tab.cpp ${gen}/${prog}tab.h
        COMMAND ulgen ${grammar} ${prog}tab ${gen}/${prog}tab.cpp ${gen}/${prog}tab.h
        DEPENDS ulgen ${grammar}
        COMMENT "Generating the parser tables of ${prog}")
    target_sources(${lib} PRIVATE ${gen}/${prog}tab.cpp)
    target_include_directories(${lib} PUBLIC ${CMAKE_BINARY_DIR}/gen)
    kvb_program(${lib} ${prog})
endfunction()
