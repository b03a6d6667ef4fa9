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
// win32.h); a line that is not the process's own is always read as it is.
std::string UncarriedArgumentNote();

// The process's command line, GetCommandLineA. It is defined in
// ProcessCommandLine.cpp, alone in that file so that a test program can link
// its own definition in its place (see tests/seams/Seams.h).
const char* ProcessCommandLine();
