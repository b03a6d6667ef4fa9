// Splits the process's 8-bit command line into arguments.
#pragma once

#include <string>
#include <vector>

// The tokens of a command line, the program's own path first. Blanks and
// control characters separate tokens; double quotes enclose runs that keep
// them; a pair of quotes in front of a token vanishes; a quote never becomes
// part of a token, and there is no escape character.
std::vector<std::string> SplitCommandLine(const std::string& line);

// The arguments of the process (its tokens after the program's path).
std::vector<std::string> CommandLineArguments();

// Why the arguments cannot be read as they were handed to the process, or ""
// when they can. Only Linux hands arguments over one by one, and some of
// them no command line can carry (see LinuxGetUncarriedArgumentA in
// win32.h); a test line is always read as it is.
std::string UncarriedArgumentNote();

// Where the arguments come from: GetCommandLineA, unless a test put in a
// line of its own (nullptr goes back to the process's line).
void SetCommandLineForTests(const char* line);
