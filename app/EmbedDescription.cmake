# Turns the form description into a C++ source that holds it as a string.
file(READ ${INPUT} TEXT)
string(LENGTH "${TEXT}" LENGTH)
file(WRITE ${OUTPUT}
  "// Generated from MainForm.dfm; edit that file instead.\n"
  "#include <string>\n"
  "extern const std::string MainFormDescription;\n"
  "const std::string MainFormDescription = R\"snipwood_dfm(${TEXT})snipwood_dfm\";\n")
