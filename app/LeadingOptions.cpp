// The leading options; see LeadingOptions.h.
#include "LeadingOptions.h"

#include "TreeScan.h"

namespace {

// Reads the options at the front of the argument list into one TLeadingOptions. IsLeadingOption
// decides where the options stop, Known finds an argument's kind in the table, and
// ReadLeadingOptions acts on that kind. The request field steers the loop: while it is Run,
// options take effect; once it is Refused, the walk goes on for the log's name alone.
// MisplacedOption is a separate check of the arguments that are left.
enum class TOptionKind { Help, Version, DryRun, Log, Exclude };

struct OptionName {
    const char* name;
    TOptionKind kind;
};

// Names are compared whole and with regard to case, so --log=x or --LOG is an unknown option.
const OptionName OptionNames[] = {
    {"--help", TOptionKind::Help},       {"-h", TOptionKind::Help},
#ifdef _WIN32
    {"/?", TOptionKind::Help},
#endif
    {"--version", TOptionKind::Version}, {"--dry-run", TOptionKind::DryRun},
    {"--log", TOptionKind::Log},         {"--exclude", TOptionKind::Exclude},
};

const OptionName* Known(const std::string& argument) {
    for (const OptionName& option : OptionNames)
        if (argument == option.name)
            return &option;
    return nullptr;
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
    std::size_t index = 0;
    while (index < arguments.size() && IsLeadingOption(arguments[index])) {
        // Taken before this argument is judged, so a refused option is still counted: in --dry-run
        // --force --log f, count ends at 2, although f is still read as the log.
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
            // After a refusal a help request changes nothing: --force --help stays refused, while
            // --help --force shows the help.
            if (!reading)
                break;
            options.request =
                known->kind == TOptionKind::Help ? TOptionRequest::Help : TOptionRequest::Version;
            return options;
        case TOptionKind::DryRun:
            options.dryRun = options.dryRun || reading;
            break;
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
                // The option found here is not consumed, so the next round reads it in its own
                // right: --log --log f is refused, yet f becomes the log.
                refuse("--log needs a file name, not the option " + arguments[index]);
                break;
            }
            // The value is consumed past a refusal as well; otherwise a pattern that looks like an
            // option would be read as one.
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
    static const char* const names[] = {"--dry-run", "--log", "--exclude", "--help", "--version"};
    // Index 0 is the age and index 1 the folder, so wildcards begin at 2; a shorter list yields an
    // empty result.
    for (std::size_t index = 2; index < rest.size(); ++index)
        for (const char* name : names)
            if (rest[index] == name)
                return rest[index];
    return std::string();
}
