// The options that may stand in front of the age: --help (also -h, and /?
// on Windows), --version and --dry-run. A first argument of that form can
// never be a usable age, so reading them changes no command line that runs;
// everything from the age on is read as before.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class TOptionRequest {
    Run,     // go on with the arguments after the options
    Help,    // show the help and end
    Version, // show the name and version and end
    Refused, // an option not understood: nothing may run
};

struct TLeadingOptions {
    TOptionRequest request = TOptionRequest::Run;
    bool dryRun = false;
    // The option not understood, for Refused.
    std::string refused;
    // How many arguments, from the first, the options took.
    std::size_t count = 0;
};

// Whether an argument in front of the age is taken as an option: one that
// begins with "--", or "-h" (or "/?" on Windows).
bool IsLeadingOption(const std::string& argument);

// Reads the options from the front of `arguments`, up to the first argument
// that is none. Help and version end the reading at once, and so does an
// option not understood.
TLeadingOptions ReadLeadingOptions(const std::vector<std::string>& arguments);
