# Every .cpp below a target's folders belongs to it, so adding a file needs no edit here.
file(GLOB_RECURSE NUBELINK_RESOURCE_FILES RELATIVE ${CMAKE_SOURCE_DIR}/resources
  CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
list(TRANSFORM NUBELINK_RESOURCE_FILES PREPEND "resources/")
list(FILTER NUBELINK_RESOURCE_FILES EXCLUDE REGEX "(README|\\.md$)")

# EXCLUDE_DIRS: folders below DIRS that belong to another target.
# FORBID: include prefixes ("hub/") this target's sources must not use, so that a
# lower layer never reaches a higher one; configuring fails when one does.
function(nubelink_library name)
  cmake_parse_arguments(ARG "UNITY" "" "DIRS;EXCLUDE_DIRS;PUBLIC_LIBS;FORBID" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS ARG_EXCLUDE_DIRS)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/")
  endforeach()
  foreach(prefix IN LISTS ARG_FORBID)
    foreach(file IN LISTS sources)
      file(STRINGS ${file} hits REGEX "^[ \t]*#[ \t]*include[ \t]+\"${prefix}")
      if(hits)
        message(FATAL_ERROR "${file} belongs to ${name} and must not include ${prefix}...: ${hits}")
      endif()
    endforeach()
  endforeach()
  add_library(${name} STATIC ${sources})
  # UNITY: a few files compile together (they share most of their headers), which
  # roughly halves the library's build; their file-local names must then differ.
  if(ARG_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
  target_compile_options(${name} PRIVATE ${NUBELINK_STRICT_OVERRIDE})
  target_precompile_headers(${name} PRIVATE
    <QtCore/QString> <QtCore/QVariant> <QtCore/QByteArray> <QtCore/QDateTime>
    <functional> <memory> <mutex> <optional> <string> <vector>)
endfunction()
