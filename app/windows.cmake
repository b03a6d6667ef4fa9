# The Windows form of the program: Snipwood.exe, a GUI-subsystem executable
# with its icon, version information and application manifest.
enable_language(RC)

# The version header comes from CMakeLists.txt beside this file.
set_target_properties(snipwood PROPERTIES OUTPUT_NAME Snipwood WIN32_EXECUTABLE ON)
target_sources(snipwood PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Snipwood.rc)
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/Snipwood.rc APPEND PROPERTY INCLUDE_DIRECTORIES
             ${CMAKE_CURRENT_BINARY_DIR})
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/Snipwood.rc APPEND PROPERTY OBJECT_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/Snipwood.ico ${VERSION_HEADER})

# The application manifest, for the program and for every Windows test
# program: the tests make and read the same file names through the same
# 8-bit API, so they must run in the same (UTF-8) code page as the program.
function(snipwood_embed_manifest target)
  set(resource ${PROJECT_SOURCE_DIR}/app/SnipwoodManifest.rc)
  target_sources(${target} PRIVATE ${resource})
  set_property(SOURCE ${resource} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
               ${PROJECT_SOURCE_DIR}/app/Snipwood.manifest)
endfunction()

snipwood_embed_manifest(snipwood)
