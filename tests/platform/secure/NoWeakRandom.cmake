# Fails when a built program or module imports the C library's predictable
# generators: every random byte must come from getrandom.
foreach(file IN LISTS FILES)
  execute_process(COMMAND nm -D --undefined-only ${file}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm cannot read ${file}")
  endif()
  string(REGEX MATCHALL "U (rand|srand|rand_r|random|srandom|drand48|lrand48|mrand48|srand48)(@[^\n]*)?\n"
         found "${symbols}")
  if(found)
    message(FATAL_ERROR "${file} imports ${found}")
  endif()
endforeach()
