// TFileCandidate: what the walk has read of one matching file, as plain
// values: the rules decide on it (app/Selection.h) without asking the system
// anything, and the same rules decide alike on both systems.
#pragma once

#include "FileIdentity.h"
#include "win32.h"

#include <cstdint>

struct TFileCandidate {
    // 0 when the values below were read; else the system's code for why the
    // file could not be looked at (ERROR_FILE_NOT_FOUND: gone since it was
    // listed), and the values are zeros.
    DWORD lookError = 0;
    uint32_t attributes = 0; // FILE_ATTRIBUTE_...
    uint64_t size = 0;
    // UTC, as the system keeps them.
    FILETIME lastWrite{};
    FILETIME creation{};
    FILETIME lastAccess{};
    // False where the file system keeps no creation (birth) time: `creation`
    // is zeros then and stands for nothing.
    bool creationKnown = false;
    // Which file was read: from a look only (`identityKnown`); a listing on
    // Windows gives no volume.
    bool identityKnown = false;
    TFileIdentity identity{};
};
