// The leading options; see LeadingOptions.h.
#include "LeadingOptions.h"

#include "TreeScan.h"

#include <cstdint>
#include <string>

namespace {

enum class TOptionKind { Help, Version, DryRun, Log, Exclude, Time, KeepNewest, InFlight };

struct OptionName {
    const char* name;
    TOptionKind kind;
};

const OptionName OptionNames[] = {
    {"--help", TOptionKind::Help},
    {"-h", TOptionKind::Help},
#ifdef _WIN32
    {"/?", TOptionKind::Help},
#endif
    {"--version", TOptionKind::Version},
    {"--dry-run", TOptionKind::DryRun},
    {"--log", TOptionKind::Log},
    {"--exclude", TOptionKind::Exclude},
    {"--time", TOptionKind::Time},
    {"--keep-newest", TOptionKind::KeepNewest},
    {"--in-flight", TOptionKind::InFlight},
};

const OptionName* Known(const std::string& argument) {
    for (const OptionName& option : OptionNames)
        if (argument == option.name)
            return &option;
    return nullptr;
}

// The words of --time, and how the log names each time.
struct TimeName {
    const char* word;
    TDecidingTime time;
    const char* recorded;
};

const TimeName TimeNames[] = {
    {"modified", TDecidingTime::Modified, "last-write time"},
    {"created", TDecidingTime::Created, "creation time"},
    {"accessed", TDecidingTime::Accessed, "last-access time"},
};

const TimeName* NameOfWord(const std::string& word) {
    for (const TimeName& name : TimeNames)
        if (word == name.word)
            return &name;
    return nullptr;
}

const TimeName& NameOf(TDecidingTime time) {
    for (const TimeName& name : TimeNames)
        if (name.time == time)
            return name;
    return TimeNames[0];
}

} // namespace

const char* DecidingTimeName(TDecidingTime time) {
    return NameOf(time).recorded;
}

namespace {

static_assert(DefaultInFlight >= 1 && DefaultInFlight <= TTreeScanner::MaxInFlight,
              "the default must be a count --in-flight takes");

const char* const TimeWords = "modified, created or accessed";

// What a count option takes, as its refusal names it: "a whole number from 1
// to 4294967295".
std::string CountRange(uint32_t largest) {
    return "a whole number from 1 to " + std::to_string(largest);
}

// A count of digits alone, without a sign, a blank or a base, from 1 to
// `largest`. A value past it is refused however long, never cut down to
// its low bits: 4294967297 calls in flight are not 1.
bool ReadCount(const std::string& text, uint32_t largest, uint32_t& count) {
    if (text.empty())
        return false;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > largest)
            return false;
    }
    if (value == 0)
        return false;
    count = static_cast<uint32_t>(value);
    return true;
}

} // namespace

bool IsLeadingOption(const std::string& argument) {
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. A count such as -1 is no option and ends the reading as the age.
    return argument.rfind("--", 0) == 0 || Known(argument) != nullptr;
}

TLeadingOptions ReadLeadingOptions(const std::vector<std::string>& arguments) {
    TLeadingOptions options;
    // The first refusal is the one named; past it the options are only
    // looked through for the log, so that the refusal is on record there.
    auto refuse = [&options](const std::string& refusal) {
        if (options.request == TOptionRequest::Refused)
            return;
        options.request = TOptionRequest::Refused;
        options.refusal = refusal;
    };
    // Each of these may be given once: a second one, even with the same
    // value, is a line put together by mistake.
    bool timeGiven = false;
    bool keepNewestGiven = false;
    bool inFlightGiven = false;
    std::size_t index = 0;
    while (index < arguments.size() && IsLeadingOption(arguments[index])) {
        const bool reading = options.request == TOptionRequest::Run;
        const std::string& argument = arguments[index++];
        if (reading)
            options.count = index;
        const OptionName* known = Known(argument);
        if (known == nullptr) {
            refuse("unknown option " + argument);
            continue;
        }
        switch (known->kind) {
        case TOptionKind::Help:
        case TOptionKind::Version:
            if (!reading)
                break;
            options.request =
                known->kind == TOptionKind::Help ? TOptionRequest::Help : TOptionRequest::Version;
            return options;
        case TOptionKind::DryRun:
            options.dryRun = options.dryRun || reading;
            break;
        case TOptionKind::Time:
        case TOptionKind::KeepNewest:
        case TOptionKind::InFlight: {
            const bool time = known->kind == TOptionKind::Time;
            const uint32_t largest =
                known->kind == TOptionKind::InFlight ? TTreeScanner::MaxInFlight : UINT32_MAX;
            const std::string needs =
                argument + " needs " + (time ? std::string(TimeWords) : CountRange(largest));
            // As for --log: an option in the value's place is one whose
            // value was left out, and it is read as the option it is.
            if (index >= arguments.size() || arguments[index].empty()) {
                refuse(needs);
                break;
            }
            if (IsLeadingOption(arguments[index])) {
                refuse(needs + ", not the option " + arguments[index]);
                break;
            }
            const std::string& value = arguments[index++];
            if (!reading)
                break;
            options.count = index;
            bool& given = time                                   ? timeGiven
                          : known->kind == TOptionKind::InFlight ? inFlightGiven
                                                                 : keepNewestGiven;
            if (given) {
                refuse(argument + " given twice");
                break;
            }
            given = true;
            const TimeName* named = time ? NameOfWord(value) : nullptr;
            uint32_t count = 0;
            if (named != nullptr)
                options.decidingTime = named->time;
            else if (time || !ReadCount(value, largest, count))
                refuse(needs + ", not " + value);
            else if (known->kind == TOptionKind::InFlight)
                options.inFlight = count;
            else
                options.keepNewest = count;
            break;
        }
        case TOptionKind::Log:
        case TOptionKind::Exclude: {
            const bool log = known->kind == TOptionKind::Log;
            if (index >= arguments.size() || arguments[index].empty()) {
                refuse(argument + (log ? " needs a file name" : " needs a pattern"));
                break;
            }
            // A log named like an option is an option whose value was left
            // out: taken as the log's name, it would run what was meant as
            // a preview for real.
            if (log && IsLeadingOption(arguments[index])) {
                refuse("--log needs a file name, not the option " + arguments[index]);
                break;
            }
            const std::string& value = arguments[index++];
            if (reading)
                options.count = index;
            if (log) {
                if (!options.logFile.empty())
                    refuse("--log given twice");
                else
                    options.logFile = value;
            } else if (reading) {
                if (IsFolderLocalMask(value))
                    options.exclusions.push_back(value);
                else
                    refuse("--exclude " + value +
                           ": a pattern matches names within a folder and holds no folder "
                           "delimiter");
            }
            break;
        }
        }
    }
    return options;
}

std::string MisplacedOption(const std::vector<std::string>& rest) {
    static const char* const names[] = {"--dry-run",     "--log",       "--exclude", "--time",
                                        "--keep-newest", "--in-flight", "--help",    "--version"};
    for (std::size_t index = 2; index < rest.size(); ++index)
        for (const char* name : names)
            if (rest[index] == name)
                return rest[index];
    return std::string();
}

std::string RulesCaption(TDecidingTime decidingTime, uint32_t keepNewest) {
    std::string caption;
    if (decidingTime != TDecidingTime::Modified)
        caption = std::string(" (") + NameOf(decidingTime).word + ")";
    if (keepNewest > 0)
        caption += ", keeping the newest " + std::to_string(keepNewest) + " of each folder";
    return caption;
}

std::string RulesRecord(TDecidingTime decidingTime, uint32_t keepNewest) {
    std::string record = std::string("; deciding by the ") + NameOf(decidingTime).recorded;
    if (keepNewest > 0)
        record += "; keeping the newest " + std::to_string(keepNewest) + " of each folder";
    return record;
}
