# cmake -DINPUT=lib.tlb -DOUTPUT=file.cpp -P EmbedTypeLib.cmake
# Writes the type library's bytes as the module's "TYPELIB" 1 resource section.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
"// Generated at build time from ${name}; do not edit.\n"
"#include \"platform/com/ElfResource.h\"\n"
"\n"
"namespace {\n"
"__attribute__((section(VELK_TYPELIB_RESOURCE_SECTION), used))\n"
"const unsigned char typeLibResource[${size}] = {\n    ${bytes}\n};\n"
"} // namespace\n")
