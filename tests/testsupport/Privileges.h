// Running part of a test as the unprivileged user nobody (Linux), so that a
// test run as root also shows what the code does without root's powers.
#pragma once

#ifndef _WIN32

#include <functional>
#include <string>

namespace testsupport {

constexpr unsigned NobodyId = 65534;

// Runs `body` in a child process, as nobody when the tests run as root, and
// gives back what it returned ("" for success, else what went wrong).
std::string InChildAsNobody(const std::function<std::string()>& body);

// Hands everything at and below `path` to nobody, links included, so that
// nobody may change it.
void GiveToNobody(const std::string& path);

} // namespace testsupport

#endif
