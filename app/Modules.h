// The start-up and exit work of the program's modules, in a fixed order: the
// class library first, then TreeScan, MBCS, Utils and MainForm; exit work in
// the reverse order, each only for a module that started.
#pragma once

#include <string>
#include <vector>

void StartUpModules();
void ShutDownModules();

// The modules in start-up order.
std::vector<std::string> ModuleNames();
