# Writes a C++ source holding raw RGBA images as the layer's icon records, and
# the tray tooltip from the Windows resource script's string 112.
# Run as: cmake -DOUTPUT=<file.cpp> -DSIZES="256;128;..." -DINPUT_DIR=<dir> -DRC=<file.rc> -P this
# where <dir>/icon_<size>.rgba holds size × size pixels, 4 bytes each.
set(text "// Generated from resources/oviquel.svg and oviquel.rc by the build; do not edit.\n")
string(APPEND text "#include \"platform/linux/program_resources.h\"\n\nnamespace {\n")
set(records "")
string(REPEAT "[0-9a-f]" 64 line_pattern)
foreach(size IN LISTS SIZES)
  set(file "${INPUT_DIR}/icon_${size}.rgba")
  file(SIZE "${file}" bytes)
  math(EXPR expected "${size} * ${size} * 4")
  if(NOT bytes EQUAL expected)
    message(FATAL_ERROR "${file}: ${bytes} bytes, expected ${expected}")
  endif()
  file(READ "${file}" hex HEX)
  # 32 bytes a line keeps the generated source readable.
  string(REGEX REPLACE "(${line_pattern})" "\\1\n    " hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(APPEND text "const unsigned char pixels${size}[] = {\n    ${hex}\n};\n")
  string(APPEND records "    {${size}, ${size}, pixels${size}},\n")
endforeach()
string(APPEND text "}  // namespace\n\n")
list(LENGTH SIZES count)
string(APPEND text "extern const IconImage programIconImages[] = {\n${records}};\n")
string(APPEND text "extern const int programIconImageCount = ${count};\n")

file(READ "${RC}" script)
if(NOT script MATCHES "\n[ \t]*112[ \t]+\"([^\"\\\\]*)\"")
  message(FATAL_ERROR "${RC}: no string 112")
endif()
string(APPEND text "extern const char programToolTip[] = \"${CMAKE_MATCH_1}\";\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
