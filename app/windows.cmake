# The Windows form of the program: Snipwood.exe, a GUI-subsystem executable
# with its icon and version information.
enable_language(RC)

# The version header comes from CMakeLists.txt beside this file.
set_target_properties(snipwood PROPERTIES OUTPUT_NAME Snipwood WIN32_EXECUTABLE ON)
target_sources(snipwood PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Snipwood.rc)
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/Snipwood.rc APPEND PROPERTY INCLUDE_DIRECTORIES
             ${CMAKE_CURRENT_BINARY_DIR})
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/Snipwood.rc APPEND PROPERTY OBJECT_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/Snipwood.ico ${VERSION_HEADER})
