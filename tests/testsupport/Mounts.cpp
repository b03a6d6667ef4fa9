// Mounts for tests; see Mounts.h.
#ifndef _WIN32

#include "Mounts.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace testsupport {

// Ties a mount to the life of an object: the constructor mounts and notes the outcome, and the
// destructor takes down only what was really mounted. A failed mount does not throw, so a test has
// to ask Mounted() before it relies on it.
ScopedMount::ScopedMount(Kind kind, const std::string& target, const std::string& source,
                         const std::string& tmpfsSize)
    : FTarget(target) {
    const std::string size = "size=" + tmpfsSize;
    const int result = kind == Kind::Tmpfs
                           ? mount("snipwood-test", target.c_str(), "tmpfs", 0, size.c_str())
                           : mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr);
    FMounted = result == 0;
    if (!FMounted)
        FFailure = std::string("cannot mount on ") + target + ": " + std::strerror(errno) +
                   " (the tests need root with CAP_SYS_ADMIN for this)";
}

ScopedMount::~ScopedMount() {
    // MNT_DETACH takes the mount out of the tree at once, even while something still has a file
    // open on it.
    if (FMounted)
        umount2(FTarget.c_str(), MNT_DETACH);
}

std::vector<ScopedMount::Kind> MountKinds() {
    return {ScopedMount::Kind::Tmpfs, ScopedMount::Kind::Bind};
}

std::string MountKindName(const testing::TestParamInfo<ScopedMount::Kind>& info) {
    return info.param == ScopedMount::Kind::Tmpfs ? "Tmpfs" : "Bind";
}

} // namespace testsupport

#endif
