// The texts of --help and --version; see Help.h.
#include "Help.h"

#include "SnipwoodVersion.h"

#include <iterator>

// Supplies the fixed texts that the program shows for its help and version requests. The help is a
// table of lines chosen for the platform when the program is compiled; FullHelpText joins them
// with the platform's line end, and VersionText puts the program's name in front of the version.
// Nothing here keeps state, so the functions can be called in any order and as often as needed.
const char* const ProgramVersion = SNIPWOOD_VERSION_TEXT;
// A const at namespace scope is local to its file unless it was first declared extern. The
// declarations in Help.h do that for these three names; without that include, other files that use
// them would not link.
const char* const HelpTitle = "Snipwood - help";
const char* const VersionTitle = "Snipwood - version";

namespace {

const char* const HelpLines[] = {
#ifdef _WIN32
    "Usage: Snipwood [option ...] age folder wildcard [wildcard ...] [-EMPTY] [-MIN]",
#else
    "Usage: snipwood [option ...] age folder wildcard [wildcard ...] [-EMPTY] [-MIN]",
#endif
    "",
    "Deletes every file in the folder and all its subfolders that matches one of",
    "the wildcards and was last written (see --time) before the age's cut-off.",
    "",
    "The age, a whole number of days, or of minutes with a final M:",
    "   7 (also +7 or 007): 7 days; the cut-off is midnight UTC at the start of",
    "      the current UTC day, 7 days back (0: that midnight; -1: the next one)",
    "   $1E, x1E or 0x1E: hexadecimal, here 30 days",
    "   30M or 30m: 30 minutes; the cut-off is now less 30 minutes (above 0 only)",
    "The switches, recognised only at the end of the line, -MIN last:",
    "   -EMPTY: also remove every folder left empty, the folder included",
    "   -MIN: run minimized; close at once after the run, or when it cannot run",
    "The options, only in front of the age (one after the age refuses the line):",
    "   --dry-run: a preview; list what would be deleted and delete nothing",
    "   --log FILE: append the run to FILE, one line per deletion, error and",
    "      folder removed, each with its UTC time; FILE cannot be written: nothing",
    "      runs; a refused line is recorded there; it never deletes its own log",
    "   --exclude PATTERN: keep every file and folder whose name matches PATTERN",
    "      (a wildcard, no folder delimiter) and never enter it; may be repeated",
    "   --time modified|created|accessed: which time dates a file (default modified)",
    "   --keep-newest N: keep the N newest matching files of each folder, any age",
    "   --in-flight N: at most N file-system calls at once, 1 to 256 (default 16)",
#ifdef _WIN32
    "   --help, -h or /?: show this help",
    "   --version: show the name and version",
#else
    "   --help or -h: show this help; --version: show the name and version",
#endif
    "",
    "All times are compared in UTC; a file exactly at the cut-off stays.",
    "Wildcards (* and ?) match names within one folder without regard to letter",
#ifdef _WIN32
    "case; *.* matches every name. Hidden and read-only files stay; hidden and",
    "system folders and folders that are links (symbolic links, junctions, mount",
    "points) are never entered. Errors go to standard error, one line each, when",
    "the program has one (as with 2>errors.txt), and to the log. There a control",
    "character is written \\xHH, and in the log each byte that is not UTF-8 too.",
#else
    "case; *.* matches every name. Hidden files (names that begin with a dot) and",
    "read-only files stay; hidden folders, links to folders and mount points are",
    "never entered. Without a display the window is written to standard output.",
    "Errors go to standard error, one line each, and to the log. All these lines",
    "write a control character as \\xHH and \\ as \\\\, the log also non-UTF-8 bytes.",
#endif
    "",
    "Exit code: 0 the run did what its rules asked (also with nothing to delete);",
    "1 it ran, but a folder or a file's times could not be read, or a deletion or",
    "removal was refused; 2 nothing was run (no usable age, folder or wildcard, an",
#ifdef _WIN32
    "unknown or misplaced option, a missing start folder, an unwritable log).",
#else
    "unknown or misplaced option, no start folder, no writable log). See snipwood(1).",
#endif
    "",
    "Examples:",
#ifdef _WIN32
    "   Snipwood 7 C:\\Tools\\Relay\\LogFiles\\ trace*.log",
    "   Snipwood --dry-run 30M \"D:\\Archive\\log files\\\" *.tmp *.bak",
    "   Snipwood --log C:\\ProgramData\\Snipwood\\snipwood.log 7 D:\\Spool\\ *.log -MIN",
    "   Snipwood --exclude keep --exclude *.keep 7 D:\\Spool\\Relay\\ *.* -EMPTY",
    "   Snipwood --keep-newest 3 --time created 30 \"D:\\Backup\\db dumps\\\" *.bak",
#else
    "   snipwood 7 /srv/relay/logfiles/ 'trace*.log'",
    "   snipwood --dry-run 30M \"/srv/archive/log files/\" '*.tmp' '*.bak'",
    "   snipwood --log /var/log/snipwood.log 7 /srv/relay/logfiles/ '*.log' -MIN",
    "   snipwood --exclude keep --exclude '*.keep' 7 /var/spool/relay/ '*.*' -EMPTY",
    "   snipwood --keep-newest 3 --time created 30 '/srv/backup/db dumps/' '*.gz'",
#endif
};

// A Windows message box takes CR LF; a terminal wants plain line feeds.
#ifdef _WIN32
const char* const LineEnd = "\r\n";
#else
const char* const LineEnd = "\n";
#endif

} // namespace

std::string FullHelpText() {
    std::string text;
    // The count is taken from the array as compiled, so lines added to one platform's branch need
    // no change here.
    for (std::size_t index = 0; index < std::size(HelpLines); ++index) {
        // The line end goes in front of every line but the first, so the text does not finish with
        // one: the lines a, blank and b become a, two line ends, b.
        if (index > 0)
            text += LineEnd;
        text += HelpLines[index];
    }
    return text;
}

// The log's opening line starts with this text too, so a change here also changes what is written
// there.
std::string VersionText() {
    return std::string("Snipwood ") + ProgramVersion;
}
