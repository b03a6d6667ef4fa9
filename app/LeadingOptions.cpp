// The leading options; see LeadingOptions.h.
#include "LeadingOptions.h"

namespace {

struct OptionName {
    const char* name;
    TOptionRequest request;
    bool dryRun;
};

const OptionName OptionNames[] = {
    {"--help", TOptionRequest::Help, false},       {"-h", TOptionRequest::Help, false},
#ifdef _WIN32
    {"/?", TOptionRequest::Help, false},
#endif
    {"--version", TOptionRequest::Version, false}, {"--dry-run", TOptionRequest::Run, true},
};

} // namespace

bool IsLeadingOption(const std::string& argument) {
    if (argument.rfind("--", 0) == 0)
        return true;
    for (const OptionName& option : OptionNames)
        if (argument == option.name)
            return true;
    return false;
}

TLeadingOptions ReadLeadingOptions(const std::vector<std::string>& arguments) {
    TLeadingOptions options;
    for (const std::string& argument : arguments) {
        if (!IsLeadingOption(argument))
            break;
        ++options.count;
        const OptionName* known = nullptr;
        for (const OptionName& option : OptionNames)
            if (argument == option.name)
                known = &option;
        if (known == nullptr) {
            options.request = TOptionRequest::Refused;
            options.refused = argument;
            break;
        }
        options.dryRun = options.dryRun || known->dryRun;
        if (known->request != TOptionRequest::Run) {
            options.request = known->request;
            break;
        }
    }
    return options;
}
