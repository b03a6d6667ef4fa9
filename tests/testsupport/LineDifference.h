// Where two runs' lines part, for a failure that says it in one line: the
// tests that hold runs with different settings to the same outcome.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// "line N: SEEN | expected: EXPECTED" at the first line that differs (a
// missing line reads "(no line)"); "" when the two are the same.
std::string FirstDifference(const std::vector<std::string>& seen,
                            const std::vector<std::string>& expected);

} // namespace testsupport
