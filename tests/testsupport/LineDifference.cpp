// Where two runs' lines part; see LineDifference.h.
#include "LineDifference.h"

#include <algorithm>

namespace testsupport {

std::string FirstDifference(const std::vector<std::string>& seen,
                            const std::vector<std::string>& expected) {
    for (std::size_t line = 0; line < std::max(seen.size(), expected.size()); ++line) {
        const std::string a = line < seen.size() ? seen[line] : "(no line)";
        const std::string b = line < expected.size() ? expected[line] : "(no line)";
        if (a != b)
            return "line " + std::to_string(line + 1) + ": " + a + " | expected: " + b;
    }
    return "";
}

} // namespace testsupport
