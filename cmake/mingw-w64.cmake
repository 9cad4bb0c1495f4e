# The toolchain file of the Windows cross build, given to the first configure as
# -DCMAKE_TOOLCHAIN_FILE (`make windows` does); what the build then does differently for Windows
# is in cmake/Windows.cmake, which CMakeLists.txt includes.
#
# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers. The -posix variants carry
# the POSIX thread model, which std::thread and the standard clocks need.
#
# QUOREL_WINDOWS_DEPS names the prefix that scripts/windows/build-deps fills with SFML and its
# libraries; libraries, headers and package files are looked for only there and in the MinGW
# root, never among the build machine's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingwTriple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingwTriple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingwTriple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingwTriple}-windres)
set(CMAKE_AR ${mingwTriple}-ar CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${mingwTriple}-ranlib CACHE FILEPATH "Archive indexer")

if(NOT QUOREL_WINDOWS_DEPS)
    set(QUOREL_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build-windows/deps")
endif()
get_filename_component(QUOREL_WINDOWS_DEPS "${QUOREL_WINDOWS_DEPS}" ABSOLUTE)
# The compiler checks run in their own projects, which see only the variables named here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUOREL_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${mingwTriple} "${QUOREL_WINDOWS_DEPS}")
list(APPEND CMAKE_PREFIX_PATH "${QUOREL_WINDOWS_DEPS}")
# Programs (the build's own tools) come from the build machine; everything linked in does not.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config too reads only the prefix's package files: the build machine's (PipeWire's, say)
# would hand Linux headers to a Windows build.
set(ENV{PKG_CONFIG_LIBDIR} "${QUOREL_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
