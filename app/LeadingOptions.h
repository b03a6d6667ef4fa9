// The options that may stand in front of the age: --help (also -h, and /?
// on Windows), --version, --dry-run, --log FILE and --exclude PATTERN. A
// first argument of that form can never be a usable age, so reading them
// changes no command line that runs; everything from the age on is read as
// before.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class TOptionRequest {
    Run,     // go on with the arguments after the options
    Help,    // show the help and end
    Version, // show the name and version and end
    Refused, // an option not understood or not usable: nothing may run
};

struct TLeadingOptions {
    TOptionRequest request = TOptionRequest::Run;
    bool dryRun = false;
    // --log: the file the run appends its lines to; empty without one.
    std::string logFile;
    // --exclude: name patterns, in the order given, each without a folder
    // delimiter.
    std::vector<std::string> exclusions;
    // What was refused, for Refused: "unknown option --force" and the like.
    std::string refusal;
    // How many arguments, from the first, the options took (with their values).
    std::size_t count = 0;
};

// Whether an argument in front of the age is taken as an option: one that
// begins with "--", or "-h" (or "/?" on Windows).
bool IsLeadingOption(const std::string& argument);

// Reads the options from the front of `arguments`, up to the first argument
// that is none; the argument after --log and after --exclude is its value,
// whatever it looks like. Help and version end the reading at once, and so
// does an option refused: one not understood, a --log given twice or without
// a file, an --exclude without a pattern or with one that holds a folder
// delimiter (it would suggest a match of paths, which this is not).
TLeadingOptions ReadLeadingOptions(const std::vector<std::string>& arguments);
