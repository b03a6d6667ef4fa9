// Whether a folder is the root of another mount: for the listings, which
// show such a folder as a mount point, and the walk, which never enters one.
#pragma once

#ifndef _WIN32

#include <cstdint>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace posix {

inline uint64_t DeviceOf(const struct statx& st) {
    return makedev(st.stx_dev_major, st.stx_dev_minor);
}

// Whether the folder described by `st`, an entry of a folder on the device
// `folderDevice`, is the root of a mounted file system or of a bind mount
// (which may be of the same device): the kernel's mark where it gives one,
// another device always.
inline bool IsMountRoot(const struct statx& st, uint64_t folderDevice) {
    if ((st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
        (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
        return true;
    return DeviceOf(st) != folderDevice;
}

} // namespace posix

#endif
