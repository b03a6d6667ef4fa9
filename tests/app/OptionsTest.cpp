// Tests of the options in front of the age: which arguments they take, what
// the window reads after them, the help and version boxes, the preview's
// labels, and the refused option that keeps the gate closed.
#include "AppFixture.h"

#include "CommandLine.h"
#include "Help.h"
#include "LeadingOptions.h"
#include "TempTree.h"
#include "TreeScan.h"

#include <algorithm>
#include <sstream>

namespace {

using Arguments = std::vector<std::string>;
using testsupport::TempTree;

// Splits text at each lineEnd and keeps the empty pieces, so "a\nb\n" gives "a", "b" and a last
// empty string, and an empty text gives one empty line. lineEnd must hold at least one character:
// with an empty one, start would never move and the loop would not end.
std::vector<std::string> Lines(const std::string& text, const std::string& lineEnd) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(lineEnd, start);
        // The piece is stored before the test for the end. When no separator is left, end is npos,
        // and npos - start is at least as long as what remains, so substr cuts it to the rest of
        // the text and the last line is not lost.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return lines;
        // Steps over the whole separator, so that with "\r\n" the line feed does not open the next
        // line.
        start = end + lineEnd.size();
    }
}

// The arguments of an example as a shell hands them over: single and
// double quotes group and go; on Windows the program's own grammar does it.
Arguments ExampleArguments(const std::string& example) {
#ifdef _WIN32
    // Gives the program's name as the first token too, as the other branch does; the erase below
    // relies on that in both.
    Arguments tokens = SplitCommandLine(example);
#else
    Arguments tokens;
    std::string token;
    // Tells an empty argument from none at all. A pair of quotes with nothing between sets it
    // while token stays empty, and an empty argument is stored; two spaces in a row leave it false
    // and store nothing.
    bool inToken = false;
    // The quote character that is open, or 0 outside quotes. Only the same character closes it, so
    // the other kind is plain text inside: "a 'b'" in double quotes gives a 'b'.
    char quote = 0;
    for (const char c : example) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                token += c;
        } else if (c == '\'' || c == '"') {
            // An opening quote does not start a new token, so quoted and bare parts join: a"b c"d
            // becomes the one argument ab cd.
            quote = c;
            inToken = true;
        } else if (c == ' ') {
            // A space outside quotes ends an argument only when one was begun, so spaces in front,
            // or several in a row, add no empty ones.
            if (inToken)
                tokens.push_back(token);
            token.clear();
            inToken = false;
        } else {
            token += c;
            inToken = true;
        }
    }
    // The last argument has no space behind it to store it in the loop.
    if (inToken)
        tokens.push_back(token);
#endif
    // Drops the program's name, so that the result starts with the first real argument. The
    // example must hold at least one token, as erasing from an empty vector is undefined.
    tokens.erase(tokens.begin());
    return tokens;
}

// A command line in the program's own grammar for these arguments.
std::string CommandLineOf(const Arguments& arguments) {
    // The quotes around each argument keep spaces and empty values whole: {"7", "a b", ""} becomes
    // snipwood "7" "a b" "". Nothing inside an argument is escaped, so one that holds a double
    // quote would blur where it ends.
    std::string line = "snipwood";
    for (const auto& argument : arguments)
        line += " \"" + argument + "\"";
    return line;
}

} // namespace

// Each row gives the arguments behind the program's name and what ReadLeadingOptions must make of
// them. Reading stops at the first argument that is no option, at a help or version request, or at
// a refusal, so --help in front of --frobnicate is help with no refusal, and the other way round
// is a refusal.
TEST(LeadingOptions, AreReadOnlyFromTheFront) {
    struct Case {
        Arguments arguments;
        TOptionRequest request;
        // Stays set when a later argument asks for help or is refused: --dry-run in front of
        // --version gives both the version request and true here.
        bool dryRun;
        // The reason without the program's name; empty in the rows that are not refused.
        std::string refusal;
        // How many arguments were used up from the front, the refused one included. With
        // --dry-run, --version and 7 it is 2, which leaves the age as the first one not read.
        std::size_t count;
    } cases[] = {
        {{}, TOptionRequest::Run, false, "", 0},
        {{"7", Dir, "*.log"}, TOptionRequest::Run, false, "", 0},
        {{"--dry-run", "7", Dir, "*.log"}, TOptionRequest::Run, true, "", 1},
        {{"--dry-run", "--dry-run", "7"}, TOptionRequest::Run, true, "", 2},
        {{"--dry-run"}, TOptionRequest::Run, true, "", 1},
        {{"--help"}, TOptionRequest::Help, false, "", 1},
        {{"-h", "7", Dir, "*.log"}, TOptionRequest::Help, false, "", 1},
        {{"--help", "--frobnicate"}, TOptionRequest::Help, false, "", 1},
        {{"--dry-run", "--version", "7"}, TOptionRequest::Version, true, "", 2},
        {{"--version", "--help"}, TOptionRequest::Version, false, "", 1},
        {{"--frobnicate", "--help"},
         TOptionRequest::Refused,
         false,
         "unknown option --frobnicate",
         1},
        {{"--dry-run", "--HELP"}, TOptionRequest::Refused, true, "unknown option --HELP", 2},
        {{"--dry-run=yes", "7"}, TOptionRequest::Refused, false, "unknown option --dry-run=yes", 1},
        {{"--"}, TOptionRequest::Refused, false, "unknown option --", 1},
        // Not options: ages, usable or not, as ever.
        {{"-5", Dir, "*.log"}, TOptionRequest::Run, false, "", 0},
        {{"-5M", Dir, "*.log"}, TOptionRequest::Run, false, "", 0},
        {{"-H", Dir, "*.log"}, TOptionRequest::Run, false, "", 0},
        {{"-x", Dir, "*.log"}, TOptionRequest::Run, false, "", 0},
        {{"-MIN", "7", Dir, "*.log"}, TOptionRequest::Run, false, "", 0},
        {{"-help"}, TOptionRequest::Run, false, "", 0},
        {{"7", "--help"}, TOptionRequest::Run, false, "", 0},
        {{"7", Dir, "--dry-run"}, TOptionRequest::Run, false, "", 0},
#ifdef _WIN32
        {{"/?"}, TOptionRequest::Help, false, "", 1},
#else
        {{"/?"}, TOptionRequest::Run, false, "", 0}, // a path on Linux
#endif
    };
    for (const Case& c : cases) {
        // Puts the row's command line into the message of a failure, as the checks in the loop
        // share their source lines.
        SCOPED_TRACE(CommandLineOf(c.arguments));
        const TLeadingOptions options = ReadLeadingOptions(c.arguments);
        EXPECT_EQ(options.request, c.request);
        EXPECT_EQ(options.dryRun, c.dryRun);
        EXPECT_EQ(options.refusal, c.refusal);
        EXPECT_EQ(options.count, c.count);
    }
}

// Checks the help by short pieces of text rather than as a whole, so its wording may change around
// them. The shape is checked apart from that: line width, no trailing blanks, one kind of line
// end, and a height limit where a terminal shows it.
TEST(FullHelpText, CoversGrammarAgesSwitchesOptionsAndRules) {
#ifdef _WIN32
    const std::string lineEnd = "\r\n";
#else
    const std::string lineEnd = "\n";
#endif
    const std::string help = FullHelpText();
    const std::vector<std::string> lines = Lines(help, lineEnd);
    // Stops here when the text did not split. With another line end in the help, Lines would
    // return it as one long line, and the checks per line would say little about the real layout.
    ASSERT_GT(lines.size(), 20u);
#ifdef _WIN32
    EXPECT_EQ(lines[0],
              "Usage: Snipwood [option ...] age folder wildcard [wildcard ...] [-EMPTY] [-MIN]");
#else
    EXPECT_EQ(lines[0],
              "Usage: snipwood [option ...] age folder wildcard [wildcard ...] [-EMPTY] [-MIN]");
    EXPECT_EQ(help.find('\r'), std::string::npos);
#endif
    for (const auto& line : lines) {
        // Counts bytes, not characters, so a letter of more than one byte in UTF-8 would use up
        // more than one of the 80.
        EXPECT_LE(line.size(), 80u) << line;
        EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
        // Matters where lineEnd is "\r\n": a bare line feed does not split there and would stay
        // inside a line. Where lineEnd is "\n", Lines has already removed each of them.
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
    // Where a piece ends in a colon and a space, it ties the option to its own description; the
    // bare name could also be found in the usage line or in another option's text. A new option
    // needs its piece added here.
    const char* const covered[] = {
        "7 (also +7 or 007)",
        "$1E, x1E or 0x1E",
        "30M or 30m",
        "-1: the next one",
        "midnight UTC",
        "-EMPTY: ",
        "-MIN: ",
        "--dry-run: ",
        "--version: ",
        "compared in UTC",
        "exactly at the cut-off stays",
        "without regard to letter",
        "read-only files stay",
        "never entered",
        "standard error",
        "Exit code: 0 ",
        "1 it ran",
        "2 nothing was run",
        "--log FILE: ",
        "--exclude PATTERN: ",
        "--time modified|created|accessed: ",
        "--keep-newest N: ",
        "--in-flight N: ",
        "1 to 256 (default 16)",
        "see --time",
        "a file's times could not be read",
#ifdef _WIN32
        "--help, -h or /?: ",
        "junctions",
#else
        "--help or -h: ",
#endif
    };
    for (const char* text : covered)
        EXPECT_NE(help.find(text), std::string::npos) << text;
#ifndef _WIN32
    // Without Windows, /? is a path and not an option, so the help must not offer it.
    EXPECT_EQ(help.find("/?"), std::string::npos);
    // A terminal's screen: a line more means folding or dropping another.
    EXPECT_LE(lines.size(), 44u);
#endif
}

// Adds nothing to AppTest. It sets the tests that build a TFormMain from a whole command line
// apart from the LeadingOptions ones, which call the reading functions on a list of arguments
// without a window.
class Options : public AppTest {};

// Every example of the help is a command line that runs.
TEST_F(Options, TheHelpsExamplesOpenTheRunGate) {
    const std::string help = FullHelpText();
    const std::size_t examples = help.find("Examples:");
    // Must stop the test, as substr with npos as its start would throw.
    ASSERT_NE(examples, std::string::npos);
    std::istringstream rest(help.substr(examples));
    std::string line;
    // Takes the heading itself off the stream, so that the loop sees the example lines alone.
    std::getline(rest, line);
    int seen = 0;
    while (std::getline(rest, line)) {
        // getline splits at the line feed only, so with "\r\n" the carriage return is still there
        // and would become part of the last argument.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        SCOPED_TRACE(line);
        // A search from the back limited to position 0 tests how the line begins. Each line after
        // the heading must be indented by three spaces, so the examples have to be the last part
        // of the help: an empty line or a closing paragraph behind them fails here.
        ASSERT_EQ(line.rfind("   ", 0), 0u);
        Arguments arguments = ExampleArguments(line.substr(3));
        // The example's log, in a place of the test's own.
        const TempTree logs;
        const auto log = std::find(arguments.begin(), arguments.end(), "--log");
        // Relies on an example giving --log a value, as the element behind it is written without a
        // check.
        if (log != arguments.end())
            *(log + 1) = logs.Path("example.log");
        // The arguments are joined again rather than the example's own line used, because the
        // log's path was replaced. The fresh quotes also keep together what the example had
        // grouped with its own.
        TFormMain* form = MakeForm(CommandLineOf(arguments));
        EXPECT_TRUE(form->ButtonRun->Enabled());
        // Looks at the first argument alone, so an example of a preview has to put --dry-run in
        // front of its other options.
        EXPECT_EQ(TFormMainInspector::DryRun(*form), arguments[0] == "--dry-run");
        vcl::TObject::Free(form);
        ++seen;
    }
    // Without this count the test would pass on a help with no example at all. It has to change
    // with the number of examples.
    EXPECT_EQ(seen, 5);
}

// A help or version request must leave four marks: one information box, the main form not to be
// shown, a quit message in the queue, and a window that still has its first captions. The rows
// with an age and a folder behind the option show that these are not read.
TEST_F(Options, HelpAndVersionShowTheirBoxAndEndWithoutTheWindow) {
    struct Case {
        std::string line;
        // The box's title and its text, joined by a bar, as the list of recorded boxes holds them.
        std::string box;
    } cases[] = {
        {"snipwood --help", "Snipwood - help|" + FullHelpText()},
        {"snipwood -h", "Snipwood - help|" + FullHelpText()},
        {"snipwood --help 7 " + Dir + " *.log", "Snipwood - help|" + FullHelpText()},
        {"snipwood --dry-run --help", "Snipwood - help|" + FullHelpText()},
#ifdef _WIN32
        {"snipwood /? 7 " + Dir + " *.log", "Snipwood - help|" + FullHelpText()},
#endif
        {"snipwood --version", std::string("Snipwood - version|Snipwood ") + SNIPWOOD_TEST_VERSION},
        {"snipwood --version 7 " + Dir + " *.log",
         std::string("Snipwood - version|Snipwood ") + SNIPWOOD_TEST_VERSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each row compares the whole list, so the box of the row before has to go. The lists of
        // message boxes and error lines are not cleared, so they must stay empty through all rows.
        widgets->informationBoxes.clear();
        // The row before left it false. Without setting it again, the check below would pass from
        // the second row on even if the form did nothing.
        vcl::Application->SetShowMainForm(true);
        TFormMain* form = MakeForm(c.line);
        EXPECT_EQ(widgets->informationBoxes, std::vector<std::string>{c.box});
        EXPECT_TRUE(widgets->messageBoxes.empty());
        EXPECT_TRUE(widgets->errorLines.empty());
        EXPECT_FALSE(vcl::Application->ShowMainForm());
        MSG msg;
        // Takes the first message off the queue. It must stop the test when there is none, as msg
        // is not initialised and its message would be read next.
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
        // Removes what is left, so that the next row's first message can only come from its own
        // form.
        DrainQueue();
        // Nothing after the option is read.
        EXPECT_FALSE(form->ButtonRun->Enabled());
        EXPECT_EQ(form->LabelFolder->Caption(), "Folder...");
        vcl::TObject::Free(form);
    }
    // The box and VersionText have to give the same words.
    EXPECT_EQ(VersionText(), std::string("Snipwood ") + SNIPWOOD_TEST_VERSION);
}

// Reads the same kinds of line as without --dry-run and expects the same age, wildcards and
// switches; what differs is the folder label, which says it would delete, and the flag in the
// form.
TEST_F(Options, ADryRunReadsTheRestAsEverAndSaysItIsAPreview) {
    struct Case {
        std::string line;
        std::string folder, fileList, days;
        // gate is whether the run button is enabled; the other two come from -EMPTY and -MIN. An
        // unusable age such as abc closes the gate but leaves the folder and the wildcards on
        // their labels, while a line without a wildcard leaves all three captions as they were,
        // although its 7 is a usable age.
        bool gate, removeEmpty, minimized;
    } cases[] = {
        {"--dry-run 7 " + Dir + " trace*.log",
         "Preview:   would delete files in:   " + DirSlash + "   matching", "trace*.log",
         "older than 7 days", true, false, false},
        {"--dry-run 30M " + Dir + " trace*.log *.tmp -EMPTY -MIN",
         "Preview:   would delete files in:   " + DirSlash + "   matching", "trace*.log,*.tmp",
         "older than 30 minutes", true, true, true},
        {"--dry-run abc " + Dir + " trace*.log",
         "Preview:   would delete files in:   " + DirSlash + "   matching", "trace*.log", "Days",
         false, false, false},
        {"--dry-run 7 " + Dir, "Folder...", "File list...", "Days", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TFormMain* form = MakeForm("snipwood " + c.line);
        // Holds for each row, so the preview is remembered even when the rest of the line cannot
        // run.
        EXPECT_TRUE(TFormMainInspector::DryRun(*form));
        EXPECT_EQ(form->LabelFolder->Caption(), c.folder);
        EXPECT_EQ(form->LabelFileList->Caption(), c.fileList);
        EXPECT_EQ(form->LabelDays->Caption(), c.days);
        EXPECT_EQ(form->ButtonRun->Enabled(), c.gate);
        EXPECT_EQ(TFormMainInspector::RemoveEmpty(*form), c.removeEmpty);
        EXPECT_EQ(TFormMainInspector::RunMinimized(*form), c.minimized);
        vcl::TObject::Free(form);
    }
    // Checked once for all rows: a closed gate without -MIN shows no box and writes no line while
    // the form is made.
    EXPECT_TRUE(widgets->messageBoxes.empty());
    EXPECT_TRUE(widgets->errorLines.empty());

    // With nothing after it the usage shows, as without any argument.
    TFormMain* form = MakeForm("snipwood --dry-run");
    // Must stop the test when there is no box, as the first one is read next. The count of one
    // also shows that the rows above added none.
    ASSERT_EQ(widgets->messageBoxes.size(), 1u);
    EXPECT_EQ(widgets->messageBoxes[0], "Snipwood - parameters are missing!|" + HelpText);
    vcl::TObject::Free(form);
}

TEST_F(Options, AnUnknownOptionIsNamedOnStandardErrorAndNothingRuns) {
    // The list holds plain character pointers; copying each into a std::string lets the command
    // line and the expected text be built with +.
    for (const std::string option : {"--frobnicate", "--HELP", "--"}) {
        SCOPED_TRACE(option);
        // The whole list is compared below, so the line of the option before would make it fail.
        widgets->errorLines.clear();
        TFormMain* form = MakeForm("snipwood " + option + " 7 " + Dir + " trace*.log");
        EXPECT_EQ(widgets->errorLines,
                  std::vector<std::string>{"snipwood: unknown option " + option +
                                           ": nothing was run; snipwood --help lists the options"});
        // None of the three labels may change either, though the age, folder and wildcard behind
        // the bad option are good: a refusal drops the whole line and not just the option.
        EXPECT_FALSE(form->ButtonRun->Enabled());
        EXPECT_EQ(form->LabelFolder->Caption(), "Folder...");
        EXPECT_EQ(form->LabelFileList->Caption(), "File list...");
        EXPECT_EQ(form->LabelDays->Caption(), "Days");
        // Unlike help and version, a refusal leaves the window to be shown.
        EXPECT_TRUE(vcl::Application->ShowMainForm());
        // Shown, the window waits for its user; its note for a console that
        // closes it would only repeat that nothing ran.
        form->FormShow(nullptr);
        // A timer started by FormShow would begin the run without a click, so it must stay off
        // while the gate is closed.
        EXPECT_FALSE(form->TimerRun->Enabled());
        EXPECT_EQ(form->UnattendedCloseNote(), "");
        vcl::TObject::Free(form);
    }
    EXPECT_TRUE(widgets->messageBoxes.empty());
    EXPECT_TRUE(widgets->informationBoxes.empty());

    // The contrast to the refusals: an unusable age writes nothing while the form is made, so the
    // note for closing it unattended still has to say that nothing was run.
    TFormMain* closed = MakeForm("snipwood abc " + Dir + " trace*.log");
    closed->FormShow(nullptr);
    EXPECT_NE(closed->UnattendedCloseNote().find("nothing was run"), std::string::npos);
    vcl::TObject::Free(closed);
}

// Both options take the argument behind them as their value. --log may be given once and refuses
// an option in its value's place; --exclude may be repeated and takes even -h as a pattern.
TEST(LeadingOptions, TakeTheLogAndTheExclusionsWithTheirValues) {
#ifdef _WIN32
    // Written with the platform's own folder delimiter, so that a refusal is tested on the form a
    // user there would type.
    const std::string delimited = "sub\\*.log";
#else
    const std::string delimited = "sub/*.log";
#endif
    struct Case {
        Arguments arguments;
        // The first refusal wins: a later --help does not turn it into a help request, and the
        // search for the log goes on past that --help.
        TOptionRequest request;
        // Kept even when the line is refused, if a log name was found in front of the refusal or
        // behind it. A second --log does not replace the first: a.log stays when b.log follows.
        // Behind a refusal, too, an option is not taken as the log's name.
        std::string logFile;
        // The patterns in the order given and with their case kept. A good pattern behind a
        // refusal is passed over, so the list is empty there.
        Arguments exclusions;
        std::string refusal;
        // Ends at the refusal, although the search for the log reads further. A value that is
        // missing, empty or really an option is not counted, which gives 1; a pattern that was
        // read and then refused is, which gives 2. With --log a.log --bogus it is 3, and with
        // --log given twice it is 4, as the second value counts too.
        std::size_t count;
    } cases[] = {
        {{"--log", "run.log", "7", Dir, "*.log"}, TOptionRequest::Run, "run.log", {}, "", 2},
        // The value is taken whatever it looks like, but for an option in
        // the log's place: the log's name was left out.
        {{"--log", "-x.log", "7"}, TOptionRequest::Run, "-x.log", {}, "", 2},
        {{"--log", "--dry-run", "7"},
         TOptionRequest::Refused,
         "",
         {},
         "--log needs a file name, not the option --dry-run",
         1},
        {{"--log", "--exclude", "keep", "7"},
         TOptionRequest::Refused,
         "",
         {},
         "--log needs a file name, not the option --exclude",
         1},
        {{"--log", "-h", "7"},
         TOptionRequest::Refused,
         "",
         {},
         "--log needs a file name, not the option -h",
         1},
        {{"--log", "--frobnicate", "7"},
         TOptionRequest::Refused,
         "",
         {},
         "--log needs a file name, not the option --frobnicate",
         1},
        // Past a refusal only the log is still read, for the refusal's record.
        {{"--bogus", "--log", "run.log", "7"},
         TOptionRequest::Refused,
         "run.log",
         {},
         "unknown option --bogus",
         1},
        {{"--exclude", delimited, "--log", "run.log", "--exclude", "keep", "7"},
         TOptionRequest::Refused,
         "run.log",
         {},
         "--exclude " + delimited +
             ": a pattern matches names within a folder and holds no folder delimiter",
         2},
        {{"--log", "a.log", "--bogus", "--log", "b.log", "--help"},
         TOptionRequest::Refused,
         "a.log",
         {},
         "unknown option --bogus",
         3},
        {{"--bogus", "--help", "--log", "run.log"},
         TOptionRequest::Refused,
         "run.log",
         {},
         "unknown option --bogus",
         1},
        {{"--bogus", "--log", "--dry-run", "7"},
         TOptionRequest::Refused,
         "",
         {},
         "unknown option --bogus",
         1},
        {{"--exclude", "keep", "--exclude", "*.KEEP", "7"},
         TOptionRequest::Run,
         "",
         {"keep", "*.KEEP"},
         "",
         4},
        {{"--dry-run", "--exclude", "-h", "--log", "a.log", "7"},
         TOptionRequest::Run,
         "a.log",
         {"-h"},
         "",
         5},
        {{"--log", "a.log", "--log", "b.log", "7"},
         TOptionRequest::Refused,
         "a.log",
         {},
         "--log given twice",
         4},
        {{"--log"}, TOptionRequest::Refused, "", {}, "--log needs a file name", 1},
        {{"--log", "", "7"}, TOptionRequest::Refused, "", {}, "--log needs a file name", 1},
        {{"--exclude"}, TOptionRequest::Refused, "", {}, "--exclude needs a pattern", 1},
        {{"--exclude", delimited, "7"},
         TOptionRequest::Refused,
         "",
         {},
         "--exclude " + delimited +
             ": a pattern matches names within a folder and holds no folder delimiter",
         2},
        {{"--exclude", "..", "7"},
         TOptionRequest::Refused,
         "",
         {},
         "--exclude ..: a pattern matches names within a folder and holds no folder delimiter",
         2},
        {{"--exclude", "keep", "--help"}, TOptionRequest::Help, "", {"keep"}, "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CommandLineOf(c.arguments));
        const TLeadingOptions options = ReadLeadingOptions(c.arguments);
        EXPECT_EQ(options.request, c.request);
        // Compared for the refused rows as well, since the refusal itself is to be recorded in
        // that log.
        EXPECT_EQ(options.logFile, c.logFile);
        EXPECT_EQ(options.exclusions, c.exclusions);
        EXPECT_EQ(options.refusal, c.refusal);
        EXPECT_EQ(options.count, c.count);
    }
}

// Each option may be given once, in any order with the others. A second one is refused even when
// it repeats the same value, and the first value stays in the result.
TEST(LeadingOptions, TakeTheDecidingTimeAndTheCountOnceEach) {
    using enum TDecidingTime;
    // The start shared by the refusals; how they go on tells what stood in the value's place. A
    // missing or empty value adds nothing, a word adds ", not " and the word, and an option adds
    // ", not the option " and its name.
    const std::string timeNeeds = "--time needs modified, created or accessed";
    // The upper bound is 2^32 - 1, the largest value of the uint32_t that holds the count:
    // 4294967295 is taken and 4294967296 is refused.
    const std::string countNeeds = "--keep-newest needs a whole number from 1 to 4294967295";
    struct Case {
        Arguments arguments;
        TOptionRequest request;
        // Modified when the option is not given, and also when its value is refused, so a bad word
        // never leaves a half-read choice behind.
        TDecidingTime time;
        // 0 stands for no count given, which is why 0 and 000 are refused as values. Leading zeros
        // are otherwise allowed and read as decimal: 007 is 7.
        uint32_t keepNewest;
        std::string refusal;
        // Shows how a value was judged: -3 is a value that was read and refused, so it counts and
        // gives 2, while --time in the same place is an option left unread and gives 1.
        std::size_t count;
        // Last and with a default, so that the rows without a log can leave it out.
        std::string logFile = "";
    } cases[] = {
        {{"7", Dir, "*.log"}, TOptionRequest::Run, Modified, 0, "", 0},
        {{"--time", "modified", "7"}, TOptionRequest::Run, Modified, 0, "", 2},
        {{"--time", "created", "7"}, TOptionRequest::Run, Created, 0, "", 2},
        {{"--time", "accessed", "7"}, TOptionRequest::Run, Accessed, 0, "", 2},
        {{"--keep-newest", "3", "7"}, TOptionRequest::Run, Modified, 3, "", 2},
        {{"--keep-newest", "1", "7"}, TOptionRequest::Run, Modified, 1, "", 2},
        {{"--keep-newest", "007", "7"}, TOptionRequest::Run, Modified, 7, "", 2},
        {{"--keep-newest", "4294967295", "7"}, TOptionRequest::Run, Modified, 4294967295u, "", 2},
        {{"--dry-run", "--keep-newest", "10", "--time", "created", "--log", "a.log", "7"},
         TOptionRequest::Run,
         Created,
         10,
         "",
         7,
         "a.log"},
        {{"--time", "created", "--help"}, TOptionRequest::Help, Created, 0, "", 3},
        // The time by its word, as the option itself is written.
        {{"--time", "Created", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         timeNeeds + ", not Created",
         2},
        {{"--time", "birth", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         timeNeeds + ", not birth",
         2},
        {{"--time", "created ", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         timeNeeds + ", not created ",
         2},
        {{"--time", "7"}, TOptionRequest::Refused, Modified, 0, timeNeeds + ", not 7", 2},
        {{"--time"}, TOptionRequest::Refused, Modified, 0, timeNeeds, 1},
        {{"--time", "", "7"}, TOptionRequest::Refused, Modified, 0, timeNeeds, 1},
        {{"--time", "--dry-run", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         timeNeeds + ", not the option --dry-run",
         1},
        {{"--time", "created", "--time", "created", "7"},
         TOptionRequest::Refused,
         Created,
         0,
         "--time given twice",
         4},
        {{"--time", "created", "--time", "accessed", "7"},
         TOptionRequest::Refused,
         Created,
         0,
         "--time given twice",
         4},
        // Digits alone, from 1 to the largest 32-bit count.
        {{"--keep-newest", "0", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         countNeeds + ", not 0",
         2},
        {{"--keep-newest", "000", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         countNeeds + ", not 000",
         2},
        {{"--keep-newest", "-3", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         countNeeds + ", not -3",
         2},
        {{"--keep-newest", "+3", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         countNeeds + ", not +3",
         2},
        {{"--keep-newest", " 3", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         countNeeds + ", not  3",
         2},
        {{"--keep-newest", "3 ", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         countNeeds + ", not 3 ",
         2},
        {{"--keep-newest", "0x10", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         countNeeds + ", not 0x10",
         2},
        {{"--keep-newest", "$10", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         countNeeds + ", not $10",
         2},
        {{"--keep-newest", "3.5", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         countNeeds + ", not 3.5",
         2},
        {{"--keep-newest", "three", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         countNeeds + ", not three",
         2},
        {{"--keep-newest", "4294967296", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         countNeeds + ", not 4294967296",
         2},
        {{"--keep-newest", "99999999999999999999", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         countNeeds + ", not 99999999999999999999",
         2},
        {{"--keep-newest"}, TOptionRequest::Refused, Modified, 0, countNeeds, 1},
        {{"--keep-newest", "", "7"}, TOptionRequest::Refused, Modified, 0, countNeeds, 1},
        {{"--keep-newest", "--time", "created", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         countNeeds + ", not the option --time",
         1},
        {{"--keep-newest", "3", "--keep-newest", "4", "7"},
         TOptionRequest::Refused,
         Modified,
         3,
         "--keep-newest given twice",
         4},
        // Past a refusal their values are passed over, and the log is still
        // found for the refusal's record.
        {{"--bogus", "--time", "created", "--keep-newest", "3", "--log", "run.log", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         "unknown option --bogus",
         1,
         "run.log"},
        {{"--keep-newest", "0", "--log", "run.log", "7"},
         TOptionRequest::Refused,
         Modified,
         0,
         countNeeds + ", not 0",
         2,
         "run.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CommandLineOf(c.arguments));
        const TLeadingOptions options = ReadLeadingOptions(c.arguments);
        EXPECT_EQ(options.request, c.request);
        EXPECT_EQ(options.decidingTime, c.time);
        // With 3 and then 4 given, the result must still be 3: the second one is refused before it
        // can replace the first.
        EXPECT_EQ(options.keepNewest, c.keepNewest);
        EXPECT_EQ(options.refusal, c.refusal);
        EXPECT_EQ(options.count, c.count);
        // In rows with a refusal this shows that the values of --time and --keep-newest are
        // stepped over together with their options; created or 3 would otherwise end the search
        // before --log is reached.
        EXPECT_EQ(options.logFile, c.logFile);
    }
}

// How many calls the walk may have in flight: digits alone, 1 to 256, once.
// A count past the range is refused however it would wrap in 32 bits.
TEST(LeadingOptions, TakeTheCallsInFlightOnceFromOneTo256) {
    // The refusals go on from here as those for --time and --keep-newest do.
    const std::string needs = "--in-flight needs a whole number from 1 to 256";
    struct Case {
        Arguments arguments;
        TOptionRequest request;
        // DefaultInFlight when the option is not given or its value is refused; the first value,
        // 4, when it is given twice. Unlike the count of files kept, no number here stands for
        // "not given".
        unsigned inFlight;
        std::string refusal;
        std::size_t count;
        // Has a default so that the rows without a log can end at the count.
        std::string logFile = "";
    } cases[] = {
        {{"7", Dir, "*.log"}, TOptionRequest::Run, DefaultInFlight, "", 0},
        {{"--in-flight", "1", "7"}, TOptionRequest::Run, 1, "", 2},
        {{"--in-flight", "16", "7"}, TOptionRequest::Run, 16, "", 2},
        {{"--in-flight", "256", "7"}, TOptionRequest::Run, 256, "", 2},
        {{"--in-flight", "0256", "7"}, TOptionRequest::Run, 256, "", 2},
        {{"--in-flight", "2", "--dry-run", "--keep-newest", "3", "7"},
         TOptionRequest::Run,
         2,
         "",
         5},
        {{"--in-flight", "8", "--help"}, TOptionRequest::Help, 8, "", 3},
        {{"--in-flight", "0", "7"}, TOptionRequest::Refused, DefaultInFlight, needs + ", not 0", 2},
        {{"--in-flight", "257", "7"},
         TOptionRequest::Refused,
         DefaultInFlight,
         needs + ", not 257",
         2},
        {{"--in-flight", "-1", "7"},
         TOptionRequest::Refused,
         DefaultInFlight,
         needs + ", not -1",
         2},
        {{"--in-flight", "16x", "7"},
         TOptionRequest::Refused,
         DefaultInFlight,
         needs + ", not 16x",
         2},
        {{"--in-flight", "+16", "7"},
         TOptionRequest::Refused,
         DefaultInFlight,
         needs + ", not +16",
         2},
        {{"--in-flight", "0x10", "7"},
         TOptionRequest::Refused,
         DefaultInFlight,
         needs + ", not 0x10",
         2},
        {{"--in-flight", " 16", "7"},
         TOptionRequest::Refused,
         DefaultInFlight,
         needs + ", not  16",
         2},
        // 2^32 + 1 and 2^32 + 16: cut to 32 bits they would read as 1 and 16.
        {{"--in-flight", "4294967297", "7"},
         TOptionRequest::Refused,
         DefaultInFlight,
         needs + ", not 4294967297",
         2},
        {{"--in-flight", "4294967312", "7"},
         TOptionRequest::Refused,
         DefaultInFlight,
         needs + ", not 4294967312",
         2},
        {{"--in-flight", "", "7"}, TOptionRequest::Refused, DefaultInFlight, needs, 1},
        {{"--in-flight"}, TOptionRequest::Refused, DefaultInFlight, needs, 1},
        {{"--in-flight", "--dry-run", "7"},
         TOptionRequest::Refused,
         DefaultInFlight,
         needs + ", not the option --dry-run",
         1},
        {{"--in-flight", "4", "--in-flight", "4", "7"},
         TOptionRequest::Refused,
         4,
         "--in-flight given twice",
         4},
        {{"--in-flight", "4", "--in-flight", "8", "7"},
         TOptionRequest::Refused,
         4,
         "--in-flight given twice",
         4},
        // Its own once: a --keep-newest beside it is no second one.
        {{"--keep-newest", "4", "--in-flight", "4", "7"}, TOptionRequest::Run, 4, "", 4},
        // Past a refusal its value is passed over, and the log still found.
        {{"--bogus", "--in-flight", "4", "--log", "run.log", "7"},
         TOptionRequest::Refused,
         DefaultInFlight,
         "unknown option --bogus",
         1,
         "run.log"},
        {{"--in-flight", "0", "--log", "run.log", "7"},
         TOptionRequest::Refused,
         DefaultInFlight,
         needs + ", not 0",
         2,
         "run.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CommandLineOf(c.arguments));
        const TLeadingOptions options = ReadLeadingOptions(c.arguments);
        EXPECT_EQ(options.request, c.request);
        // 0256 must give 256: leading zeros do not count against the range, and the number is not
        // read as octal.
        EXPECT_EQ(options.inFlight, c.inFlight);
        EXPECT_EQ(options.refusal, c.refusal);
        EXPECT_EQ(options.count, c.count);
        EXPECT_EQ(options.logFile, c.logFile);
    }
}

// The window hands the count to its scanner for the run; the labels do not
// show it, as it changes how the walk goes, never what it does.
TEST_F(Options, TheCallsInFlightGoToTheScannerAndNotOnTheLabels) {
    // The run below is a real scan, so it needs a tree of its own with a known content.
    TempTree trimmed;
    // A date in 2001 is older than 7 days whenever the test runs, so the one file is found each
    // time.
    trimmed.File("old.bak", testsupport::FileTicks(2001, 3, 4));
    struct Case {
        // Put into the command line as it is. For the empty row this leaves two spaces in a row,
        // which must not become an empty argument.
        std::string options;
        unsigned inFlight;
    } cases[] = {
        {"", DefaultInFlight},
        {"--in-flight 1", 1},
        {"--in-flight 256 --exclude x", 256},
        {"--exclude x --in-flight 3", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // --dry-run keeps the file in place, so each row finds the same one. The path is quoted
        // because a temporary folder's name may hold a space.
        TFormMain* form = MakeForm("snipwood --dry-run " + c.options + " 7 \"" + trimmed.Path() +
                                   "\" *.bak -MIN");
        EXPECT_TRUE(form->ButtonRun->Enabled());
        // Read before the run, when the number is still the form's own; the scanner is asked for
        // it once the run has been made.
        EXPECT_EQ(TFormMainInspector::InFlight(*form), c.inFlight);
        EXPECT_EQ(form->LabelDays->Caption().find("flight"), std::string::npos);
        EXPECT_EQ(form->LabelFileList->Caption(), "*.bak");
        // Calls the timer's handler directly, so the test need not wait for it. The checks behind
        // it count on the run being over when it returns.
        form->TimerRunTimer(nullptr);
        EXPECT_EQ(form->TreeScanner->InFlight(), c.inFlight);
        // The same one file for 1, 3 and 256 calls in flight: the number must not change what is
        // found.
        EXPECT_EQ(form->ListBoxFileList->Items()->Count(), 1);
        vcl::TObject::Free(form);
        // Whatever the run posted must not reach the next row's window.
        DrainQueue();
    }
    // Four previews ran over the file, and none may have deleted it.
    EXPECT_TRUE(trimmed.Exists("old.bak"));
    EXPECT_TRUE(widgets->errorLines.empty());
}

// The age line names a deciding time other than the last-write time and a
// count kept; the window carries both into its run.
TEST_F(Options, TheDecidingTimeAndTheCountShowOnTheAgeLine) {
    using enum TDecidingTime;
    struct Case {
        // days is the whole caption. Its parts come in a fixed order, whatever the order of the
        // options: the age, then the deciding time in brackets, then the count. So --keep-newest
        // 12 --time created still gives "(created), keeping the newest 12 of each folder". The
        // last-write time is not named, even when asked for.
        std::string options, age, days;
        TDecidingTime time;
        uint32_t keepNewest;
        // An age can be readable and still not open the gate: 0M is shown as 0 minutes but runs
        // nothing, while 0 days runs. 7d is not read at all, so neither the age nor the options
        // show.
        bool gate;
    } cases[] = {
        {"", "7", "older than 7 days", Modified, 0, true},
        {"--time modified", "7", "older than 7 days", Modified, 0, true},
        {"--time created", "7", "older than 7 days (created)", Created, 0, true},
        {"--time accessed", "30M", "older than 30 minutes (accessed)", Accessed, 0, true},
        {"--keep-newest 3", "7", "older than 7 days, keeping the newest 3 of each folder", Modified,
         3, true},
        {"--keep-newest 12 --time created --dry-run", "0",
         "older than 0 days (created), keeping the newest 12 of each folder", Created, 12, true},
        {"--time accessed --keep-newest 1", "0M",
         "older than 0 minutes (accessed), keeping the newest 1 of each folder", Accessed, 1,
         false},
        // No age read: the label keeps its caption.
        {"--time created --keep-newest 3", "7d", "Days", Created, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        TFormMain* form = MakeForm("snipwood " + c.options + " " + c.age + " " + Dir + " *.bak");
        EXPECT_EQ(form->LabelDays->Caption(), c.days);
        // Holds for the unread age too: the options are kept in the form even where the label does
        // not show them.
        EXPECT_EQ(TFormMainInspector::DecidingTime(*form), c.time);
        EXPECT_EQ(TFormMainInspector::KeepNewest(*form), c.keepNewest);
        EXPECT_EQ(form->ButtonRun->Enabled(), c.gate);
        EXPECT_EQ(form->LabelFileList->Caption(), "*.bak");
        vcl::TObject::Free(form);
    }
    EXPECT_TRUE(widgets->errorLines.empty());
    EXPECT_TRUE(widgets->messageBoxes.empty());
}

// A time or count that cannot be read runs nothing, as any option refused.
TEST_F(Options, ABadTimeOrCountRunsNothing) {
    // Takes in each kind of refusal: a wrong word, a number out of range, a number with other
    // characters, an option given twice, and an option in the value's place.
    for (const std::string options :
         {"--time newest", "--keep-newest 0", "--keep-newest -1", "--keep-newest 1e3",
          "--time created --time created", "--keep-newest 3 --keep-newest 3",
          "--keep-newest --dry-run", "--time --keep-newest 3", "--in-flight 0", "--in-flight 257",
          "--in-flight 1 --in-flight 1", "--in-flight --dry-run"}) {
        SCOPED_TRACE(options);
        widgets->errorLines.clear();
        TFormMain* form = MakeForm("snipwood " + options + " 7 " + Dir + " *.bak");
        // One line for each refusal, and the test stops otherwise, as the first line is read next.
        ASSERT_EQ(widgets->errorLines.size(), 1u);
        const std::string& line = widgets->errorLines[0];
        // The start and the end are checked and the middle is left open; the exact reasons are
        // compared in the LeadingOptions tests.
        EXPECT_EQ(line.rfind("snipwood: --", 0), 0u) << line;
        const std::string end = ": nothing was run; snipwood --help lists the options";
        // Keeps the subtraction below from going under zero, which would wrap to a huge start and
        // make substr throw.
        ASSERT_GT(line.size(), end.size());
        EXPECT_EQ(line.substr(line.size() - end.size()), end);
        EXPECT_FALSE(form->ButtonRun->Enabled());
        // The code that the help gives for "nothing was run".
        EXPECT_EQ(form->ExitCode(), 2);
        EXPECT_EQ(form->LabelDays->Caption(), "Days");
        EXPECT_EQ(form->LabelFolder->Caption(), "Folder...");
        vcl::TObject::Free(form);
    }
}

TEST_F(Options, TheExclusionsShowOnTheirOwnLineAndARefusedOneRunsNothing) {
    TFormMain* form =
        MakeForm("snipwood --exclude keep --exclude \"*.a b\" 7 " + Dir + " trace*.log");
    EXPECT_TRUE(form->ButtonRun->Enabled());
    EXPECT_EQ(form->LabelFileList->Caption(), "trace*.log");
    // The label puts quotes around a pattern that holds a space, so that its end can be seen in
    // the list; keep has none and stands bare.
    EXPECT_EQ(form->LabelExclusions->Caption(), "except:   keep,\"*.a b\"");
    // The form keeps the patterns without those quotes, as they were given. The quotes belong to
    // the label alone.
    EXPECT_EQ(TFormMainInspector::Exclusions(*form), (Arguments{"keep", "*.a b"}));
    vcl::TObject::Free(form);

    form = MakeForm("snipwood 7 " + Dir + " trace*.log");
    // The label is empty rather than showing "except:" with nothing behind it.
    EXPECT_EQ(form->LabelExclusions->Caption(), "");
    vcl::TObject::Free(form);

    widgets->errorLines.clear();
    // A forward slash is refused on each platform, as this line is the same for all.
    form = MakeForm("snipwood --exclude a/b 7 " + Dir + " trace*.log");
    EXPECT_FALSE(form->ButtonRun->Enabled());
    EXPECT_EQ(form->LabelFolder->Caption(), "Folder...");
    EXPECT_EQ(form->ExitCode(), 2);
    ASSERT_EQ(widgets->errorLines.size(), 1u);
    // Only the start is compared, with the pattern named in it.
    EXPECT_EQ(widgets->errorLines[0].rfind("snipwood: --exclude a/b: ", 0), 0u);
    vcl::TObject::Free(form);
}

// MisplacedOption gets the arguments from the age on and looks at those from the third one, where
// the wildcards stand. An option found there would otherwise be taken for a wildcard, so that
// --dry-run at the end would let a real run start.
TEST(LeadingOptions, WrittenAfterTheAgeAreFoundAmongTheWildcards) {
    struct Case {
        Arguments rest;
        // The first option found, by position: with --keep-newest in front of --time it is
        // --keep-newest. Empty when there is none, also when fewer than three arguments are given.
        // The name must match exactly, so --TIME and --time=created are not found.
        std::string misplaced;
    } cases[] = {
        {{"7", Dir, "*.log", "--dry-run"}, "--dry-run"},
        {{"7", Dir, "*.log", "--dry-run", "-EMPTY", "-MIN"}, "--dry-run"},
        {{"7", Dir, "--log", "run.log", "*.log"}, "--log"},
        {{"7", Dir, "*.log", "--exclude", "keep"}, "--exclude"},
        {{"7", Dir, "*.log", "--help"}, "--help"},
        {{"7", Dir, "--version"}, "--version"},
        {{"7", Dir, "*.tmp", "--exclude", "*.log", "--dry-run"}, "--exclude"},
        {{"7", Dir, "*.log", "--time", "created"}, "--time"},
        {{"7", Dir, "*.log", "--keep-newest", "3", "-EMPTY"}, "--keep-newest"},
        {{"7", Dir, "--keep-newest", "3", "*.log", "--time", "created"}, "--keep-newest"},
        {{"7", Dir, "*.log", "--in-flight", "1"}, "--in-flight"},
        {{"7", Dir, "--in-flight", "1", "*.log", "--dry-run"}, "--in-flight"},
        // A file of such a name is matched by a wildcard.
        {{"7", Dir, "?-dry-run", "*--log"}, ""},
        // Only the five, as they are written in front of the age.
        {{"7", Dir, "--DRY-RUN", "--dry-run=yes", "-h", "--frobnicate", "--"}, ""},
        {{"7", Dir, "--time=created", "--keep-newest=3", "--TIME"}, ""},
        {{"7", Dir, "--in-flight=1", "--IN-FLIGHT", "--inflight"}, ""},
        {{"7", Dir, "*.log", "-EMPTY", "-MIN"}, ""},
        // The age and the folder are not wildcards.
        {{"--dry-run", "--log", "*.log"}, ""},
        {{"7", "--dry-run"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CommandLineOf(c.rest));
        EXPECT_EQ(MisplacedOption(c.rest), c.misplaced);
    }
}

// A line with an option after its age runs nothing: the option named on
// standard error, the exit code 2, the window's design-time captions.
TEST_F(Options, WrittenAfterTheAgeRefuseTheLine) {
    // The second line has --dry-run in both places: the one in front is read as usual, and it does
    // not excuse the one at the end.
    for (const std::string& line :
         {"7 " + Dir + " trace*.log --dry-run", "--dry-run 7 " + Dir + " trace*.log --dry-run",
          "7 " + Dir + " trace*.log --exclude keep -EMPTY -MIN",
          "7 " + Dir + " trace*.log *.tmp --log run.log",
          "7 " + Dir + " trace*.log --keep-newest 3 -MIN", "7 " + Dir + " --time created *.log",
          "7 " + Dir + " *.log --in-flight 1"}) {
        SCOPED_TRACE(line);
        widgets->errorLines.clear();
        // Set for each line, so that no window starts from what an earlier one left.
        vcl::Application->SetShowMainForm(true);
        TFormMain* form = MakeForm("snipwood " + line);
        ASSERT_EQ(widgets->errorLines.size(), 1u);
        // The option is the last word of the message, so it is cut out behind the last space and
        // no expected name is needed per line. The next two checks then compare the full message
        // and look for the word in the command line.
        const std::string option =
            widgets->errorLines[0].substr(widgets->errorLines[0].rfind(' ') + 1);
        EXPECT_EQ(widgets->errorLines[0], "snipwood: options go in front of the age: " + option);
        // The space in front makes sure that the name begins an argument. With --exclude keep the
        // message names the option and not its value.
        EXPECT_NE(line.find(" " + option), std::string::npos);
        EXPECT_FALSE(form->ButtonRun->Enabled());
        EXPECT_EQ(form->ExitCode(), 2);
        EXPECT_EQ(form->LabelFolder->Caption(), "Folder...");
        EXPECT_EQ(form->LabelFileList->Caption(), "File list...");
        EXPECT_EQ(form->LabelDays->Caption(), "Days");
        form->FormShow(nullptr);
        EXPECT_FALSE(form->TimerRun->Enabled());
        // The reason was already written while the form was made, so closing the window has
        // nothing to add.
        EXPECT_EQ(form->UnattendedCloseNote(), "");
        vcl::TObject::Free(form);
        DrainQueue();
    }
    EXPECT_TRUE(widgets->messageBoxes.empty());

    widgets->errorLines.clear();
    // ? stands for one character, so this wildcard matches a file named --dry-run and opens the
    // gate where the bare name would be refused.
    TFormMain* form = MakeForm("snipwood 7 " + Dir + " ?-dry-run");
    EXPECT_TRUE(form->ButtonRun->Enabled());
    EXPECT_EQ(form->LabelFileList->Caption(), "?-dry-run");
    EXPECT_TRUE(widgets->errorLines.empty());
    vcl::TObject::Free(form);
}

// A window whose run cannot start waits for its user, who can see it; with
// a final -MIN it closes itself at once, its reason on standard error.
TEST_F(Options, AClosedGateWithAFinalMinEndsAtOnce) {
    // One text for all lines without an option at fault, whether the age, the folder or the
    // wildcard is missing. With a final -MIN it is written on standard error at once; without it,
    // it is returned as the note for closing.
    const std::string lacks =
        "snipwood: nothing was run: the command line lacks a usable age, a folder or a "
        "wildcard; run Snipwood without arguments to see the usage.";
    struct Case {
        std::string line;
        // What FormCreate writes on standard error; a console that closes
        // a window which waits writes its note then.
        std::string errorLine;
        // True in the rows without a final -MIN. The switch is taken in any case, so -min counts
        // too, and it is no wildcard: a folder followed by -MIN alone still lacks one.
        bool waits;
    } cases[] = {
        {"abc " + Dir + " trace*.log", "", true},
        {"--bogus 7 " + Dir + " trace*.log",
         "snipwood: unknown option --bogus: nothing was run; snipwood --help lists the options",
         true},
        {"abc " + Dir + " trace*.log -MIN", lacks, false},
        {"0M " + Dir + " trace*.log -min", lacks, false},
        {"7d " + Dir + " trace*.log -EMPTY -MIN", lacks, false},
        {"7 " + Dir + " -MIN", lacks, false},
        {"--bogus 7 " + Dir + " trace*.log -MIN",
         "snipwood: unknown option --bogus: nothing was run; snipwood --help lists the options",
         false},
        {"--exclude a/b 7 " + Dir + " trace*.log -MIN",
         "snipwood: --exclude a/b: a pattern matches names within a folder and holds no folder "
         "delimiter: nothing was run; snipwood --help lists the options",
         false},
        {"7 " + Dir + " trace*.log --dry-run -MIN",
         "snipwood: options go in front of the age: --dry-run", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        widgets->errorLines.clear();
        vcl::Application->SetShowMainForm(true);
        TFormMain* form = MakeForm("snipwood " + c.line);
        // The same code for a window that waits and for one that closes itself.
        EXPECT_EQ(form->ExitCode(), 2);
        EXPECT_FALSE(form->ButtonRun->Enabled());
        // Shown, or never shown when started minimized: the message loop
        // ends at its first look.
        EXPECT_TRUE(vcl::Application->ShowMainForm());
        // Minimized on its way out, never in the middle of a screen.
        EXPECT_EQ(TFormMainInspector::RunMinimized(*form), !c.waits);
        EXPECT_EQ(form->Position(),
                  c.waits ? vcl::TPosition::poScreenCenter : vcl::TPosition::poDefault);
        MSG msg{};
        // An empty queue, or another message in front, counts as no quit. The message is looked at
        // only after one was taken.
        const bool quit = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_QUIT;
        EXPECT_EQ(quit, !c.waits);
        // Has to come after the look at the first message, as it would take the quit away.
        DrainQueue();
        form->FormShow(nullptr);
        // The reason is given once. A waiting window with an unusable age returns it here; one
        // with a refused option has already written its line and returns nothing, and so does one
        // that closes itself.
        EXPECT_EQ(form->UnattendedCloseNote(), c.waits && c.errorLine.empty() ? lacks : "");
        // Compared after FormShow and the note, so it also shows that neither of them writes a
        // line: the note is returned and not printed.
        EXPECT_EQ(widgets->errorLines, c.errorLine.empty() ? std::vector<std::string>{}
                                                           : std::vector<std::string>{c.errorLine});
        vcl::TObject::Free(form);
    }
    EXPECT_TRUE(widgets->messageBoxes.empty());
}
