include(GoogleTest)

# orvalis_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [GUI] [THREADS]
#                  [SLOW <tests...>] [UNWIND <tests...>])
# GUI tests get a main that builds a QApplication on the offscreen platform with a private HOME.
# SLOW names tests (Suite.Name) labelled "slow": `ctest -LE slow` and the sanitized run
# (make sanitize) skip them; `make test` runs them all.
# TEST_DATA_DIR is tests/data, the fixtures every test reads; no test reads the bundled archive
# by its path (tests/support puts a fixture in place of the built-in one where it is linked).
# THREADS marks a target whose tests run work on other threads: they join the target
# `orvalis_thread_tests` and carry the label "threads" (what `make tsan` builds and runs).
# Every test executable also joins the target `orvalis_tests` (what `make sanitize` builds).
add_custom_target(orvalis_tests)
# Listing a test program's tests runs it: under Wine (the Windows cross build) it starts far
# more slowly than CTest's default five seconds allow.
if(CMAKE_CROSSCOMPILING)
    set(ORVALIS_DISCOVERY_TIMEOUT 300)
else()
    set(ORVALIS_DISCOVERY_TIMEOUT 5)
endif()
add_custom_target(orvalis_thread_tests)
function(orvalis_add_test)
    cmake_parse_arguments(T "GUI;THREADS" "NAME" "SOURCES;LIBS;SLOW;UNWIND" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    add_dependencies(orvalis_tests ${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Qt6::Core)
    target_compile_options(${T_NAME} PRIVATE
        -include ${PROJECT_SOURCE_DIR}/platform/testing/StampaQt.h)
    if(T_GUI)
        target_link_libraries(${T_NAME} PRIVATE orvalis_gui_test_main)
    else()
        target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${T_NAME} PRIVATE TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
    set(labels_all "")
    if(T_THREADS)
        add_dependencies(orvalis_thread_tests ${T_NAME})
        set(labels_all threads)
        list(APPEND props LABELS threads)
    endif()
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT ${ORVALIS_DISCOVERY_TIMEOUT} PROPERTIES ${props})
    if(T_SLOW)
        # Discovered tests exist only when ctest runs: label them from a file it reads after
        # the discovery's own.
        set(labels ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_slow.cmake)
        file(WRITE ${labels} "set_tests_properties(${T_SLOW} PROPERTIES LABELS \"slow;${labels_all}\")\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
    endif()
    if(T_UNWIND)
        # UNWIND names tests that let an error unwind through Qt's event delivery, as the fatal
        # path does before the program ends. Qt is not exception-safe there and drops the
        # event it was delivering: under the sanitizers they run with every check but the leak
        # check.
        set(env ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_unwind.cmake)
        file(WRITE ${env} "set_tests_properties(${T_UNWIND} PROPERTIES ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0\")\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env})
    endif()
endfunction()

# orvalis_add_bench(NAME <bench_name> SOURCES <files...> LIBS <targets...>)
function(orvalis_add_bench)
    cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS})
    target_compile_definitions(${B_NAME} PRIVATE
        ARCHIVE_FILE="${PROJECT_SOURCE_DIR}/data/storico.txt")
endfunction()
