// The leading options; see LeadingOptions.h.
#include "LeadingOptions.h"

#include "TreeScan.h"

namespace {

enum class TOptionKind { Help, Version, DryRun, Log, Exclude };

struct OptionName {
    const char* name;
    TOptionKind kind;
};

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
    return argument.rfind("--", 0) == 0 || Known(argument) != nullptr;
}

TLeadingOptions ReadLeadingOptions(const std::vector<std::string>& arguments) {
    TLeadingOptions options;
    auto refuse = [&options](const std::string& refusal) {
        options.request = TOptionRequest::Refused;
        options.refusal = refusal;
        return options;
    };
    std::size_t index = 0;
    while (index < arguments.size() && IsLeadingOption(arguments[index])) {
        const std::string& argument = arguments[index++];
        options.count = index;
        const OptionName* known = Known(argument);
        if (known == nullptr)
            return refuse("unknown option " + argument);
        switch (known->kind) {
        case TOptionKind::Help:
            options.request = TOptionRequest::Help;
            return options;
        case TOptionKind::Version:
            options.request = TOptionRequest::Version;
            return options;
        case TOptionKind::DryRun:
            options.dryRun = true;
            break;
        case TOptionKind::Log:
        case TOptionKind::Exclude: {
            if (index >= arguments.size() || arguments[index].empty())
                return refuse(argument + (known->kind == TOptionKind::Log ? " needs a file name"
                                                                          : " needs a pattern"));
            const std::string& value = arguments[index++];
            options.count = index;
            if (known->kind == TOptionKind::Log) {
                if (!options.logFile.empty())
                    return refuse("--log given twice");
                options.logFile = value;
            } else {
                if (!IsFolderLocalMask(value))
                    return refuse("--exclude " + value +
                                  ": a pattern matches names within a folder and holds no "
                                  "folder delimiter");
                options.exclusions.push_back(value);
            }
            break;
        }
        }
    }
    return options;
}
