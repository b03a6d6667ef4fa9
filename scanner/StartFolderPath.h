// The start folder by its path, the one folder of a walk that no held
// folder leads to: the current directory that an empty start stands for,
// and the removal of the finished start folder.
#pragma once

#include "FolderWalk.h"
#include "win32.h"

#include <string>

// The process's current directory, however long; empty if it cannot be read.
std::string CurrentDirectory();

// Removes the start folder written as `written`, whose identity was
// `identity`, by its path, with the outcomes of RemoveFolder (FolderWalk.h)
// as far as a path can tell them.
DWORD RemoveStartFolder(const std::string& written, const walk::Identity& identity);
