// The start folder as the command line names it, made plain before the walk.
#pragma once

#include <string>

// `folder` without its "." components and doubled delimiters, so that the
// window, the listed paths and the system's calls all meet one spelling of
// it (a removal by a path that ends in "." is refused, for one). A delimiter
// kept is the one written; a final one stays, and so does one in front of a
// "." dropped at the end. What is left of a relative folder that was only
// "." components is ".".
//
// A ".." is where the two systems differ:
// - Windows reads it by the letters (as GetFullPathName does): it takes the
//   component before it away, and at a root (C:\, \, \\server\share\,
//   \\?\C:\ and the like) it is dropped; only at the front of a relative
//   folder (also after a drive without a delimiter, C:..) does it stay. The
//   roots, UNC shares and the \\?\ and \\.\ prefixes are kept as written.
//   Both '\' and '/' are delimiters, and in a double-byte code page a trail
//   byte with the code of '\' is part of its character.
// - Linux keeps every "..": the kernel reads a/link/.. as the parent of the
//   link's target, which only it can tell, and a plain form that named
//   another folder would walk and delete elsewhere. A path that holds ".."
//   names exactly what the kernel opens.
std::string PlainFolder(const std::string& folder, unsigned codePage = 0);
