// Windows test programs: none ends while a thread of its own is still
// starting. GoogleTest on Windows starts a thread of its own the first time a
// thread uses its per-thread state (SCOPED_TRACE, a failure), to clean up
// after that thread; the 32-bit Wine 8 dies by SIGSEGV when the process ends
// while such a thread is still in its start, in the system's first call for
// it (seen after the last test passed, about once in a hundred ends on a
// loaded machine). Every thread passes the program's TLS callback once it has
// started; the program's end waits until each of its threads has passed it.
// Compiled into every test program of the Windows build.
#include <windows.h>

#include <tlhelp32.h>

#include <set>

namespace {

// The threads that have passed the callback, kept for the whole process:
// the set is never destroyed, so that the end's wait still finds it.
SRWLOCK StartedLock = SRWLOCK_INIT;
std::set<DWORD>& Started() {
    static auto* started = new std::set<DWORD>;
    return *started;
}

void NTAPI NoteThread(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_PROCESS_ATTACH && reason != DLL_THREAD_ATTACH)
        return;
    AcquireSRWLockExclusive(&StartedLock);
    Started().insert(GetCurrentThreadId());
    ReleaseSRWLockExclusive(&StartedLock);
}

// Whether every other thread of the process that the system lists has
// started; true as well when the system lists none (no snapshot).
bool AllStarted() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return true;
    bool all = true;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    AcquireSRWLockShared(&StartedLock);
    for (BOOL more = Thread32First(snapshot, &entry); more && all;
         more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId() &&
            entry.th32ThreadID != GetCurrentThreadId())
            all = Started().count(entry.th32ThreadID) != 0;
    ReleaseSRWLockShared(&StartedLock);
    CloseHandle(snapshot);
    return all;
}

// Destroyed as the program ends, before the system ends its threads.
struct WaitForStartingThreads {
    ~WaitForStartingThreads() {
        // A thread that never starts must not hold the end up for ever.
        const DWORD begun = GetTickCount();
        while (!AllStarted() && GetTickCount() - begun < 30000)
            Sleep(1);
    }
} AtTheEnd;

} // namespace

// The TLS callback: the loader calls it in each new thread, once the thread
// has started, before the thread's own function.
extern "C" {
__attribute__((section(".CRT$XLS"), used)) const PIMAGE_TLS_CALLBACK SnipwoodNoteThread =
    NoteThread;
}
