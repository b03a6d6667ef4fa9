# Cross build for 32-bit Windows, the program's home.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Doubles in SSE2 registers, not the x87's 80 bits, so that arithmetic on
# day numbers rounds exactly as on every other target. Only the 32-bit
# build has the x87 to avoid.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# The 32-bit loader by name: /usr/bin/wine would take the 64-bit one where
# the 32-bit one is missing.
mingw_wine_emulator(wine)
