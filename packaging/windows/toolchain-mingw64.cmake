# Cross-compiling for 64-bit Windows on Debian with MinGW-w64 (the posix threading flavour:
# std::thread and std::mutex need winpthreads).
#   cmake -DCMAKE_TOOLCHAIN_FILE=packaging/windows/toolchain-mingw64.cmake ...
# ORVALIS_WIN64_PREFIXES lists the prefixes the dependencies were installed into
# (packaging/windows/deps-win64.sh prints them); they are searched before the MinGW sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_triplet}-windres)
set(CMAKE_AR ${_triplet}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triplet}-ranlib CACHE FILEPATH "")

# Passed on to try_compile projects, which read the toolchain again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVALIS_WIN64_PREFIXES)

# Libraries and headers only from the Windows side: the dependencies' prefixes, then the
# MinGW sysroot (zlib of libz-mingw-w64-dev). Programs (moc, rcc, uic) come from the host.
set(CMAKE_FIND_ROOT_PATH ${ORVALIS_WIN64_PREFIXES} /usr/${_triplet})
set(CMAKE_PREFIX_PATH ${ORVALIS_WIN64_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config (libzip, libxlsxwriter) reads only the Windows prefixes, never the host's .pc files.
set(_pc_dirs /usr/${_triplet}/lib/pkgconfig)
foreach(_prefix IN LISTS ORVALIS_WIN64_PREFIXES)
    list(APPEND _pc_dirs ${_prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" _pc_dirs "${_pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")

# Qt for Windows runs its code generators from the host Qt of the same version (Debian's
# qt6-base-dev-tools): Qt6HostInfo lives in Debian's multiarch CMake folder.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

# Tests and gtest's discovery run the .exe files through Wine. Debian keeps the 64-bit
# loader out of PATH.
find_program(ORVALIS_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ORVALIS_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVALIS_WINE})
endif()
