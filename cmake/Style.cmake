# ORVALIS_STRICT (on in every build the Makefile configures, hence in CI): the project's own
# code builds without a warning, and a test checks every source against .clang-format.
option(ORVALIS_STRICT "Warnings are errors; the formatting of the sources is a test" OFF)

if(ORVALIS_STRICT)
    add_compile_options(-Werror)
    find_program(ORVALIS_CLANG_FORMAT NAMES clang-format REQUIRED)
    set(style_globs)
    foreach(dir core platform archive stats sortlist chart converter app bench fuzz)
        list(APPEND style_globs ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    endforeach()
    file(GLOB_RECURSE style_files CONFIGURE_DEPENDS ${style_globs})
    add_test(NAME style.clang_format
        COMMAND ${ORVALIS_CLANG_FORMAT} --dry-run -Werror ${style_files}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endif()
