# Run by cpack on the staged files before they are packed (CPACK_PRE_BUILD_SCRIPTS):
# strips every ELF file as dh_strip does, keeping the build id.
find_program(VELK_STRIP strip REQUIRED)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_SYMLINK "${path}")
    continue()
  endif()
  file(READ "${path}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND "${VELK_STRIP}" --remove-section=.comment --remove-section=.note
                          --strip-unneeded "${path}"
                  RESULT_VARIABLE stripped)
  if(NOT stripped EQUAL 0)
    message(FATAL_ERROR "Cannot strip ${path}")
  endif()
endforeach()
