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
