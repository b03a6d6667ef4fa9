# snipwood_public_headers(TARGET [PREFIX dir/] HEADERS header...): the
# headers that TARGET shows to the targets that link it, and nothing else.
# Each listed header (a path below the calling folder) gets a forwarding
# header of the same name in an include folder of the target's own, under
# PREFIX, and that folder is the target's one include root. A source folder
# as the include root would show every header beside it and below it (the
# platform folder holds the POSIX layer and the class library); this way a
# target can only reach what another target lists. The forwarding header
# includes the real one by its full path, so the real header's own relative
# includes, error messages and edits all stay in the source tree.
function(snipwood_public_headers target)
  cmake_parse_arguments(ARG "" "PREFIX" "HEADERS" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(header IN LISTS ARG_HEADERS)
    set(real ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    if(NOT EXISTS ${real})
      message(FATAL_ERROR "${target}: the public header ${header} is missing")
    endif()
    get_filename_component(name ${header} NAME)
    file(CONFIGURE OUTPUT ${root}/${ARG_PREFIX}${name}
         CONTENT "// Public header of ${target}.\n#include \"${real}\"\n")
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
