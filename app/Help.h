// What --help and --version show: the full help text (the grammar, the age
// forms, the switches and options, the rules and examples for the platform)
// and the program's name with the version of the build.
#pragma once

#include <string>

extern const char* const ProgramVersion; // "1.0.0", from the build
extern const char* const HelpTitle;
extern const char* const VersionTitle;

std::string FullHelpText();
std::string VersionText(); // "Snipwood 1.0.0"
