# Makes a C++ header that holds a text file byte for byte as a raw string:
#   cmake -DINPUT=FILE -DOUTPUT=HEADER -DNAME=IDENTIFIER -P embed_text.cmake
# The text is written as read: no @NAME@, ${NAME} or $<...> in it is
# replaced.
file(READ "${INPUT}" text)
set(delimiter ")TEXT\"")
string(FIND "${text}" "${delimiter}" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds ${delimiter}, which would end the raw string")
endif()
get_filename_component(input_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new"
  "// Made by cmake/embed_text.cmake from ${input_name}: edit that file, not this one.\n"
  "#ifndef ORVANE_GENERATED_${NAME}_H_\n"
  "#define ORVANE_GENERATED_${NAME}_H_\n\n"
  "inline constexpr char ${NAME}[] = R\"TEXT(")
file(APPEND "${OUTPUT}.new" "${text}")
file(APPEND "${OUTPUT}.new" "${delimiter};\n\n#endif\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
