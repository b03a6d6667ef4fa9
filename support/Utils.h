// Free routines of the program: UTC times as day numbers, process priority,
// a suffix test and the message-queue peek; and the desktop window manager
// library bound at start-up.
#pragma once

#include "DateStamp.h"
#include "win32.h"

#include <string>

// Raises vcl::EConvertError for a date outside the years 1 to 9999 or an
// invalid time of day.
TDateStamp SystemTimeToDateStamp(const SYSTEMTIME& time);

// The last-write time of a file in UTC; 0 for a folder, an empty path or a
// failed look-up. A time after the year 9999 raises vcl::EConvertError.
TDateStamp FileDateTimeUTC(const std::string& path);
// A UTC file time as a TDateStamp, as FileDateTimeUTC converts it: 0 when the
// system cannot convert it, vcl::EConvertError after the year 9999.
TDateStamp FileTimeToDateStampUTC(const FILETIME& time);
TDateStamp NowUTC();

// Lowers the process to idle priority when asked; returns the class that was
// in force, or 0 when asked not to or when it could not be read.
DWORD SetIdlePriority(bool lower);
void RestorePriority(DWORD priorityClass);

// True when the first occurrence of `substring` in `text` ends at its last byte.
bool EndsWith(const std::string& substring, const std::string& text);

// Peeks the thread's message queue without taking anything, at most once per
// value of the tick counter.
void CheckMessageQueue();
extern DWORD LastQueueTick;

// The desktop window manager's composition entries, when the system has them.
typedef LONG(WINAPI* TDwmEnableComposition)(UINT action);
typedef LONG(WINAPI* TDwmIsCompositionEnabled)(BOOL* enabled);
extern HMODULE DwmLibrary;
extern TDwmEnableComposition DwmEnableCompositionProc;
extern TDwmIsCompositionEnabled DwmIsCompositionEnabledProc;

void UtilsStartUp();
void UtilsShutDown();

// The system calls the routines above make. They are defined in
// UtilsSystemCalls.cpp, alone in that file so that a test program can link
// its own definitions in their place (see tests/seams/Seams.h).
DWORD SystemTickCount();
BOOL SystemPeekMessage(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
HMODULE SystemLoadLibrary(LPCSTR name);
FARPROC SystemGetProcAddress(HMODULE module, LPCSTR name);
BOOL SystemFreeLibrary(HMODULE module);
