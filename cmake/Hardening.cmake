# Debian's hardening flags (what dpkg-buildflags gives with hardening=+all) for every
# build, not only the package's: position-independent executables, a strong stack
# protector, format-string errors, fortified C library calls, and relocations made
# read-only before the program runs (-z relro -z now).
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_link_options(LINKER:-z,relro LINKER:-z,now)
# Beyond those: stack clash protection, and control-flow protection (CET) where the
# processor has it. A program carries CET only when every object it is linked from
# does; Debian 12's C library start files do not, so there it marks the code and no
# more (hardening-check then reports no control-flow integrity, whatever we build).
include(CheckCXXCompilerFlag)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "VELK_HAS${flag}" supported)
  check_cxx_compiler_flag(${flag} ${supported})
  if(${supported})
    add_compile_options(${flag})
  endif()
endforeach()

# The fortified calls need the optimiser (glibc warns, and checks nothing, at -O0).
# Under AddressSanitizer they stay out: its interceptors check the same calls more
# closely, and a fortified call would bypass them.
string(TOUPPER "${CMAKE_BUILD_TYPE}" velk_build_type)
set(velk_flags "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${velk_build_type}}")
if(velk_flags MATCHES "(^| )-O[1-9sz]" AND NOT VELK_SANITIZE)
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()
