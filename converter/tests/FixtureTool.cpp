/*
 * Writes the tests' fixture files into the one folder that the command line names.
 */
#include "converter/tests/FrzFixture.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return EXIT_FAILURE;
    }
    frzfix::writeFixtureFolder(argv[1]);
    return EXIT_SUCCESS;
}
