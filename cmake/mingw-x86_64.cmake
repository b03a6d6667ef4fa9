# Cross build for 64-bit Windows: the same code as the 32-bit program, for
# machines whose kernel cannot execute 32-bit x86 code and so cannot start
# the 32-bit Wine. The tests run under the 64-bit Wine loader, which must be
# called by name: /usr/bin/wine picks the 32-bit loader whenever that one is
# installed.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

mingw_wine_emulator(wine64)
