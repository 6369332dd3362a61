# The layering of the tree, held by the build: every library exports an include root
# that holds its own folder's headers only, so that a target sees the headers of what
# it links and nothing else. The order of the folders lives in cmake/layers.txt; the
# test Layers.IncludesAndLinksPointDown holds the includes and the link lines to it.

# velk_own_headers(TARGET [FOLDER dir]): gives TARGET an include root in the build
# tree in which its folder (by default the current source folder, or dir below the
# source root) is the only entry, a link to the source folder, so that its headers
# keep their spelling from the source root (platform/ui/MessageBox.h). Libraries
# pass the root on to whoever links them; programs keep it to themselves.
function(velk_own_headers target)
  cmake_parse_arguments(H "" "FOLDER" "" ${ARGN})
  if(H_FOLDER)
    set(folder ${H_FOLDER})
  else()
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  string(REPLACE "/" "_" root_name ${folder})
  set(root ${CMAKE_BINARY_DIR}/include/${root_name})
  set(entry ${root}/${folder})
  if(NOT IS_SYMLINK ${entry})
    get_filename_component(parent ${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${entry} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE" OR type STREQUAL "MODULE_LIBRARY")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# Collects the build's own targets below dir, with the folder each is defined in.
function(velk_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    velk_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# velk_write_link_graph(FILE): writes one line per link of the build's own targets,
# "<folder> <target> <folder> <target>", for the layering test to check against the
# table. Folders are those of the CMakeLists that define the targets; a library from
# outside the tree (Qt6::Widgets, SQLite::SQLite3) has the folder "-".
function(velk_write_link_graph file)
  velk_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(lines "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY" OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${dir})
    # A library whose folder exports no headers leaves its users with "No such file";
    # say here what is missing.
    string(REPLACE "/" "_" root_name ${folder})
    if(type STREQUAL "STATIC_LIBRARY" AND NOT folder MATCHES "^tests/"
       AND NOT IS_SYMLINK ${CMAKE_BINARY_DIR}/include/${root_name}/${folder})
      message(SEND_ERROR "${target} (${folder}/) exports no headers: "
                         "call velk_own_headers(${target}) after its add_library")
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS links)
      # A name of ours that is no target would reach the linker as -l<name>.
      if(link MATCHES "^velk_" AND NOT TARGET ${link})
        message(SEND_ERROR "${target} (${folder}/) links ${link}, which is no target: "
                           "link the libraries of cmake/layers.txt that it uses")
      endif()
      if(NOT TARGET ${link} OR link MATCHES "::")
        string(APPEND lines "${folder} ${target} - ${link}\n")
        continue()
      endif()
      get_target_property(imported ${link} IMPORTED)
      if(imported)
        string(APPEND lines "${folder} ${target} - ${link}\n")
        continue()
      endif()
      get_target_property(link_dir ${link} SOURCE_DIR)
      file(RELATIVE_PATH link_folder ${CMAKE_SOURCE_DIR} ${link_dir})
      string(APPEND lines "${folder} ${target} ${link_folder} ${link}\n")
    endforeach()
  endforeach()
  file(WRITE ${file} "${lines}")
endfunction()
