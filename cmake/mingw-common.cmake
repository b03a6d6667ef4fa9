# What the two Windows cross builds share, with Debian's mingw-w64; the
# toolchain file that includes this sets MINGW_TRIPLET and the processor.
# The posix-thread variants of the compilers are used because the
# win32-thread ones lack std::mutex, which GoogleTest needs. Everything is
# linked statically so that the executables need no DLL beyond the system's
# own, and CTest runs them under Wine through scripts/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# mingw_wine_emulator(LOADER): run the tests under that Wine loader, when it
# is there. A build of the program alone (no tests) runs nothing, so it
# needs no Wine at all.
macro(mingw_wine_emulator loader)
  find_program(WINE_PROGRAM NAMES ${loader} PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
  if(WINE_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh
                                      ${WINE_PROGRAM})
  endif()
endmacro()
