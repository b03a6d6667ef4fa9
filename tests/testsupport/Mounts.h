// File systems mounted inside test trees (Linux, as root): a tmpfs or a bind
// mount of another folder, taken down again however the test ends.
#pragma once

#ifndef _WIN32

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

class ScopedMount {
  public:
    enum class Kind { Tmpfs, Bind };
    // Mounts onto the existing folder `target`; `source` is the folder to
    // bind (unused for a tmpfs), `tmpfsSize` a tmpfs's room as its size=
    // option has it ("128k"). A mount that fails leaves Mounted() false.
    ScopedMount(Kind kind, const std::string& target, const std::string& source = "",
                const std::string& tmpfsSize = "16m");
    ~ScopedMount();
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    bool Mounted() const { return FMounted; }
    // Why the mount failed, for the test's skip message.
    const std::string& Failure() const { return FFailure; }

  private:
    std::string FTarget;
    bool FMounted = false;
    std::string FFailure;
};

// Every kind of mount, for tests made for each (testing::ValuesIn), and the
// name each such test gets after its kind ("Tmpfs", "Bind").
std::vector<ScopedMount::Kind> MountKinds();
std::string MountKindName(const testing::TestParamInfo<ScopedMount::Kind>& info);

} // namespace testsupport

#endif
