// The options that may stand in front of the age: --help (also -h, and /?
// on Windows), --version, --dry-run, --log FILE, --exclude PATTERN,
// --time WORD, --keep-newest N and --in-flight N. A first argument of that form can never be a
// usable age, so reading them changes no command line that runs. Written after the age, among the
// wildcards, an option refuses the line: taken as a wildcard it would run for real what was meant
// as a preview.
#pragma once

#include "Selection.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class TOptionRequest {
    Run,     // go on with the arguments after the options
    Help,    // show the help and end
    Version, // show the name and version and end
    Refused, // an option not understood or not usable: nothing may run
};

// The calls in flight without --in-flight.
constexpr unsigned DefaultInFlight = 16;

struct TLeadingOptions {
    TOptionRequest request = TOptionRequest::Run;
    bool dryRun = false;
    // --log: the file the run appends its lines to; empty without one. The
    // first --log with a usable file is read also past a refusal: the
    // refusal is recorded there.
    std::string logFile;
    // --exclude: name patterns, in the order given, each without a folder
    // delimiter.
    std::vector<std::string> exclusions;
    // --time: which of a file's times decides its age.
    TDecidingTime decidingTime = TDecidingTime::Modified;
    // --keep-newest: how many of each folder's newest matching files stay
    // whatever their age; 0 without the option (it takes no 0).
    uint32_t keepNewest = 0;
    // --in-flight: how many calls to the system the walk may have in flight
    // at once, 1 to TTreeScanner::MaxInFlight (256); 1 makes them one after
    // another. Not a rule: the log's first line has it only among the
    // arguments.
    unsigned inFlight = DefaultInFlight;
    // What was refused, for Refused: "unknown option --force" and the like.
    std::string refusal;
    // How many arguments, from the first, the options took (with their
    // values), up to a refusal.
    std::size_t count = 0;
};

// Whether an argument in front of the age is taken as an option: one that
// begins with "--", or "-h" (or "/?" on Windows).
bool IsLeadingOption(const std::string& argument);

// Reads the options from the front of `arguments`, up to the first argument
// that is none; the argument after --exclude is its value, whatever it looks
// like, and so is the one after --log, --time, --keep-newest and --in-flight
// unless it is an option itself. Help and version end the reading at once,
// and so does an option refused: one not understood, a --log, --time,
// --keep-newest or --in-flight given twice, without its value or with an
// option in its place, an --exclude without a pattern or with one that holds
// a folder delimiter (it would suggest a match of paths, which this is not),
// a --time other than modified, created or accessed, a --keep-newest count
// that is not digits alone or lies outside 1 to 4294967295, an --in-flight
// count that is not digits alone or lies outside 1 to 256.
TLeadingOptions ReadLeadingOptions(const std::vector<std::string>& arguments);

// The first of --dry-run, --log, --exclude, --time, --keep-newest,
// --in-flight, --help and --version among the wildcards of `rest` (the arguments after the options:
// from its third on), or "" when none is there. A file of such a name is
// still matched by a wildcard such as ?-dry-run.
std::string MisplacedOption(const std::vector<std::string>& rest);

// How lines name a deciding time: "last-write time", "creation time",
// "last-access time".
const char* DecidingTimeName(TDecidingTime time);

// What the age line adds for the rules beyond the age: " (created)" or
// " (accessed)" for a time other than the last-write time, then ", keeping
// the newest 3 of each folder" with keep-newest; "" for today's rule alone.
std::string RulesCaption(TDecidingTime decidingTime, uint32_t keepNewest);

// The same for the log's first line, where the default is spelled out too:
// "; deciding by the last-write time" (or "creation time", "last-access
// time"), then "; keeping the newest 3 of each folder" with keep-newest.
std::string RulesRecord(TDecidingTime decidingTime, uint32_t keepNewest);
