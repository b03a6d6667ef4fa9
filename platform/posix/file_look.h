// The status of the file that a look at one named entry (FindFirstFileA
// without a wildcard) just read in a held folder of the walk, for a
// DeleteFileA of that same file right after it.
//
// A run reads each old file's status at the moment of decision and then
// deletes it. Windows refuses a read-only file inside the deletion itself;
// Linux has no such call, so DeleteFileA looks at the file first and then
// unlinks it, and a change between the two goes unseen either way. When
// the decision's look is of the same entry of the same held folder, made a
// moment before (at most LookLastsMicroseconds) with no other file call of
// this layer since, DeleteFileA takes it for its own and saves a status call
// per deleted file: about a tenth of a deletion-heavy run.
#pragma once

#ifndef _WIN32

#include "folder_chain.h"

#include <string_view>
#include <sys/types.h>

namespace posix {

// How long a look stands for the one DeleteFileA would make: far longer than
// a run takes from its decision to the deletion (a few microseconds), and
// short enough that the look stays as near the unlink as the deletion's own,
// give or take a thousandth of a second.
constexpr long LookLastsMicroseconds = 1000;

// A look at the plain file `name` of the held folder `folder` found `mode`.
// Looks at anything else (a link, a folder, by path) are not noted.
void NoteFileLook(const FolderAccess& folder, std::string_view name, mode_t mode);
// The mode the last look found, when it was of `name` in the held folder
// `folder` and is still fresh; the look is used up either way.
bool TakeFileLook(const FolderAccess& folder, std::string_view name, mode_t& mode);
// Any other file call of this layer: the last look no longer stands.
void ForgetFileLook();

// Tests only: how many DeleteFileA calls read the file's status themselves;
// and another lifetime of a look (a loaded machine may hold a test up for
// longer than LookLastsMicroseconds), 0 for the usual one.
unsigned long DeletionLooksForTests();
void CountDeletionLook();
void SetLookLifetimeForTests(long microseconds);

} // namespace posix

#endif
