# VELK_SANITIZE builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/test.sh --sanitize, scripts/fuzz.sh): any finding ends the program. The
# choice is this option's alone, never guessed from the compiler flags, so that the
# parts an instrumented build leaves out (fortified calls, the circuit generator's
# replay) follow one switch.
option(VELK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VELK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif("${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "-fsanitize=")
  message(WARNING "Sanitizer flags given without VELK_SANITIZE: configure with -DVELK_SANITIZE=ON "
                  "instead, or fortified calls and the circuit generator's replay stay in this build")
endif()
