// TFileIdentity: which file a handle holds, as the system tells one file
// from every other, for the one file a walk must keep (TTreeScanner's
// KeptFile) and the log that names it (TRunLog).
#pragma once

#include <cstdint>

// The serial number of the file's volume and its 64-bit file index, as
// GetFileInformationByHandle gives them of any handle to it (on Linux the
// device number and the inode). Every hard link of a file has the same.
struct TFileIdentity {
    uint32_t volumeSerial = 0;
    uint64_t fileIndex = 0;
    friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};
