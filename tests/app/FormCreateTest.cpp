// Tests of what the window reads from its command line: settings, labels,
// the run gate and the position.
#include "AppFixture.h"

#include "Utils.h"
#include "vcl/SysUtils.h"

#include <cmath>

namespace {

// The defaults are the captions of a window that took nothing from its line, with the gate closed
// and the window centred. A case overrides just the fields in which it differs.
struct Expect {
    std::string days = "Days";
    std::string folder = "Folder...";
    std::string fileList = "File list...";
    bool gate = false;
    bool centred = true;
};

// What every usable "7 <Dir> trace*.log" line shows.
Expect Usable(const std::string& days = "older than 7 days") {
    // The folder is expected with its closing delimiter (DirSlash) even where the line gives Dir
    // without one, because the window completes it before it shows it.
    Expect e;
    e.days = days;
    e.folder = "Delete files in:   " + DirSlash + "   matching";
    e.fileList = "trace*.log";
    e.gate = true;
    return e;
}

} // namespace

class FormCreate : public AppTest {};

// One table checks the captions, the gate and the position together, since a single argument can
// change some of them and leave the others. A bad age, for instance, closes the gate but still
// lets the folder and the wildcards show.
TEST_F(FormCreate, LabelsGateAndPosition) {
    struct Case {
        std::string arguments;
        Expect expected;
    };
    // With fewer than three arguments nothing is shown, not even a good age: "7 <Dir>" leaves the
    // Days caption as it was.
    Expect folderOnly;
    Expect withList = Usable();
    withList.fileList = "trace*.log,trace*.log";
    // A final -MIN is taken off first, then a final -EMPTY. In "-min -Empty" the last argument is
    // not -MIN, so only -Empty is taken and -min stays behind as a wildcard.
    Expect switchAsWildcard = Usable();
    switchAsWildcard.fileList = "trace*.log,-min";
    // "7 <Dir> -EMPTY" has its three arguments, so the age and the folder are read. Taking the
    // switch away leaves no wildcard, which keeps the list caption at its default and the gate
    // closed.
    Expect noWildcard = Usable();
    noWildcard.fileList = "File list...";
    noWildcard.gate = false;
    Expect noWildcardMin = noWildcard;
    noWildcardMin.centred = false;
    Expect minimized = Usable();
    minimized.centred = false;
    // The caption quotes a wildcard that holds a blank, so that it still reads as one entry. The
    // line may open the quote in the middle of the word, as in trace" *.log", and gives the same
    // result.
    Expect blankWildcard = Usable();
    blankWildcard.fileList = "\"trace *.log\"";
    // An age that does not parse leaves the Days caption alone and closes the gate. Among them are
    // 2147483648, one more than a 32-bit int holds, a sign in front of a hexadecimal number, and
    // "5 M" with its blank.
    Expect noAge = Usable("Days");
    noAge.gate = false;
    // Zero or negative minutes do parse, so the caption shows them, yet the gate stays closed.
    // Days differ: 0 and -1 are usable ages and open it.
    Expect zeroMinutes = Usable("older than 0 minutes");
    zeroMinutes.gate = false;
    Expect negativeMinutes = Usable("older than -5 minutes");
    negativeMinutes.gate = false;

    // Hexadecimal ages take the prefix $, x or 0x: 1E is 1 * 16 + 14, hence 30 days. A leading
    // plus, leading zeros and a quoted leading blank all come out as plain 7.
    const Case cases[] = {
        {"7", folderOnly},
        {"7 " + Dir, folderOnly},
        {"7 \"\" trace*.log", folderOnly}, // the pair vanishes: two arguments
        {"7 " + Dir + " trace*.log", Usable()},
        {"7 " + DirSlash + " trace*.log", Usable()},
        // The start folder in its plain form.
        {"7 " + DirSlash + ". trace*.log", Usable()},
        {"7 " + Dir + vcl::PathDelimiter + "." + vcl::PathDelimiter + vcl::PathDelimiter +
             " trace*.log",
         Usable()},
        {"1 " + Dir + " trace*.log", Usable("older than 1 days")},
        {"0 " + Dir + " trace*.log", Usable("older than 0 days")},
        {"-1 " + Dir + " trace*.log", Usable("older than -1 days")},
        {"12345 " + Dir + " trace*.log", Usable("older than 12345 days")},
        {"12344 " + Dir + " trace*.log", Usable("older than 12344 days")},
        {"12346 " + Dir + " trace*.log", Usable("older than 12346 days")},
        {"+7 " + Dir + " trace*.log", Usable()},
        {"007 " + Dir + " trace*.log", Usable()},
        {"$1E " + Dir + " trace*.log", Usable("older than 30 days")},
        {"x1E " + Dir + " trace*.log", Usable("older than 30 days")},
        {"0x1E " + Dir + " trace*.log", Usable("older than 30 days")},
        {"-$1E " + Dir + " trace*.log", noAge},
        {"\" 7\" " + Dir + " trace*.log", Usable()},
        {"2147483647 " + Dir + " trace*.log", Usable("older than 2147483647 days")},
        {"2147483648 " + Dir + " trace*.log", noAge},
        {"30M " + Dir + " trace*.log", Usable("older than 30 minutes")},
        {"30m " + Dir + " trace*.log", Usable("older than 30 minutes")},
        {"0M " + Dir + " trace*.log", zeroMinutes},
        {"-5M " + Dir + " trace*.log", negativeMinutes},
        {"M " + Dir + " trace*.log", noAge},
        {"abc " + Dir + " trace*.log", noAge},
        {"7d " + Dir + " trace*.log", noAge},
        {"\"5 M\" " + Dir + " trace*.log", noAge},
        {"7 " + Dir + " trace*.log -EMPTY -MIN", minimized},
        {"7 " + Dir + " trace*.log -empty -min", minimized},
        {"7 " + Dir + " trace*.log -min -Empty", switchAsWildcard},
        {"7 " + Dir + " trace*.log trace*.log", withList},
        {"7 " + Dir + " \"trace *.log\"", blankWildcard},
        {"7 " + Dir + " -EMPTY", noWildcard},
        {"7 " + Dir + " -MIN", noWildcardMin},
        {"7 " + Dir + " trace\" *.log\"", blankWildcard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        TFormMain* form = MakeForm("snipwood " + c.arguments);
        EXPECT_EQ(form->LabelDays->Caption(), c.expected.days);
        EXPECT_EQ(form->LabelFolder->Caption(), c.expected.folder);
        EXPECT_EQ(form->LabelFileList->Caption(), c.expected.fileList);
        EXPECT_EQ(form->LabelReport->Caption(), "Report");
        EXPECT_EQ(form->ButtonRun->Enabled(), c.expected.gate);
        EXPECT_EQ(form->Position(),
                  c.expected.centred ? vcl::TPosition::poScreenCenter : vcl::TPosition::poDefault);
        EXPECT_TRUE(form->DesktopFont());
        vcl::TObject::Free(form);
    }
    // Checked once after the loop, so it covers all the lines above: even a line with too few
    // arguments, such as "7", opens no message box.
    EXPECT_TRUE(widgets->messageBoxes.empty());
}

// The switches count only at the end of the line, in either letter case, and -EMPTY must stand in
// front of -MIN when both are given. Elsewhere, or written with a slash, they are kept as
// wildcards, as in "-EMPTY trace*.log".
TEST_F(FormCreate, SwitchesAndWildcards) {
    struct Case {
        std::string arguments;
        bool removeEmpty, runMinimized;
        std::vector<std::string> wildcards;
    } cases[] = {
        {"7 " + Dir + " trace*.log -EMPTY -MIN", true, true, {"trace*.log"}},
        {"7 " + Dir + " trace*.log -empty -min", true, true, {"trace*.log"}},
        {"7 " + Dir + " trace*.log -min -Empty", true, false, {"trace*.log", "-min"}},
        {"7 " + Dir + " trace*.log -MIN", false, true, {"trace*.log"}},
        {"7 " + Dir + " -EMPTY", true, false, {}},
        {"7 " + Dir + " -MIN", false, true, {}},
        {"7 " + Dir + " -EMPTY trace*.log", false, false, {"-EMPTY", "trace*.log"}},
        {"7 " + Dir + " a b a", false, false, {"a", "b", "a"}},
        {"7 " + Dir + " /EMPTY", false, false, {"/EMPTY"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        TFormMain* form = MakeForm("snipwood " + c.arguments);
        EXPECT_EQ(TFormMainInspector::RemoveEmpty(*form), c.removeEmpty);
        EXPECT_EQ(TFormMainInspector::RunMinimized(*form), c.runMinimized);
        const vcl::TStringList* list = TFormMainInspector::FileList(*form);
        std::vector<std::string> wildcards;
        // Copied out in list order, so the comparison also proves that the order and the
        // duplicates of "a b a" survive.
        for (int i = 0; i < list->Count(); ++i)
            wildcards.push_back(list->Strings(i));
        EXPECT_EQ(wildcards, c.wildcards);
        vcl::TObject::Free(form);
    }
}

// A delimiter is added only where the platform's own is missing at the end. On Windows C:/Tools/
// therefore gains a backslash, since the forward slash does not count as one there.
TEST_F(FormCreate, TheFolderEndsWithOneDelimiter) {
    struct Case {
        std::string argument, folder;
    } cases[] = {
#ifdef _WIN32
        {"C:\\Tools\\", "C:\\Tools\\"},
        {"C:", "C:\\"},
        {"C:/Tools/", "C:/Tools/\\"},
        {"\"D:\\Archive\\log files\\\"", "D:\\Archive\\log files\\"},
#else
        {"/srv/tools/", "/srv/tools/"},
        {"/srv/tools", "/srv/tools/"},
        {"/", "/"},
        {"relative", "relative/"},
        {"\"/srv/archive/log files/\"", "/srv/archive/log files/"},
        {"C:\\Tools\\", "C:\\Tools\\/"}, // a backslash is an ordinary character here
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        TFormMain* form = MakeForm("snipwood 7 " + c.argument + " *.*");
        EXPECT_EQ(TFormMainInspector::Folder(*form), c.folder);
        EXPECT_EQ(form->LabelFolder->Caption(), "Delete files in:   " + c.folder + "   matching");
        vcl::TObject::Free(form);
    }
}

// Whole days are taken from today's midnight UTC, not from the present moment: age 0 cuts at
// today's midnight and -1 at tomorrow's.
TEST_F(FormCreate, AnAgeInDaysCutsAtMidnightUTC) {
    const struct {
        const char* age;
        int days;
    } cases[] = {{"7", 7}, {"0", 0}, {"-1", -1}, {"12345", 12345}, {"2147483647", 2147483647}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        const double before = std::trunc(NowUTC());
        TFormMain* form = MakeForm(std::string("snipwood ") + c.age + " " + Dir + " *.log");
        const double after = std::trunc(NowUTC());
        // If the date changed while the form was being made, it may have used either day, and the
        // expected value would be a guess.
        if (before != after)
            GTEST_SKIP() << "midnight passed during the test";
        // Exact comparison holds here: both operands are whole numbers far below 2^53, so a double
        // represents the difference without rounding, even for 2147483647 days.
        EXPECT_EQ(TFormMainInspector::CutOff(*form), before - c.days);
        EXPECT_TRUE(form->ButtonRun->Enabled());
        vcl::TObject::Free(form);
    }
}

TEST_F(FormCreate, AnAgeInMinutesKeepsTheTimeOfDay) {
    // The form reads the clock somewhere between these two readings, so its cut-off must lie
    // between both, each less 30 minutes. Times count in days of 1440 minutes, which makes 30
    // minutes about 0.0208.
    const double before = NowUTC();
    TFormMain* form = MakeForm("snipwood 30M " + Dir + " *.log");
    const double after = NowUTC();
    const double cutOff = TFormMainInspector::CutOff(*form);
    EXPECT_GE(cutOff, before - 30.0 / 1440.0);
    EXPECT_LE(cutOff, after - 30.0 / 1440.0);
    vcl::TObject::Free(form);
}

TEST_F(FormCreate, NoAgeLeavesTheCutOffAtZero) {
    for (const char* age : {"abc", "0M", "-5M", "M"}) {
        TFormMain* form = MakeForm(std::string("snipwood ") + age + " " + Dir + " *.log");
        EXPECT_EQ(TFormMainInspector::CutOff(*form), 0.0) << age;
        vcl::TObject::Free(form);
    }
}

// Only a line with no arguments at all shows the usage. The recorded box joins title and text with
// a bar, and the main form is kept from showing.
TEST_F(FormCreate, WithoutArgumentsShowsTheUsageAndEnds) {
    TFormMain* form = MakeForm("snipwood");
    ASSERT_EQ(widgets->messageBoxes.size(), 1u);
    EXPECT_EQ(widgets->messageBoxes[0], "Snipwood - parameters are missing!|" + HelpText);
    EXPECT_EQ(vcl::Application->Title(), "Snipwood - parameters are missing!");
    EXPECT_FALSE(vcl::Application->ShowMainForm());
    MSG msg;
    // The quit message is taken off the queue here, which both proves that the program was told to
    // end and keeps the message from whatever reads the queue next.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_FALSE(form->ButtonRun->Enabled());
    vcl::TObject::Free(form);
}

TEST(HelpText, ThirteenLinesJoinedByCRLF) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = HelpText.find("\r\n", start);
        // On the last line end is npos, so the count is huge and substr stops at the end of the
        // text. The line is stored before the break, or it would be lost.
        lines.push_back(HelpText.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "Snipwood runs from the command line and requires three parameters:");
    EXPECT_EQ(lines[2], "   <no. of daysto keep>   <folder name>   <filename wildcard>");
#ifdef _WIN32
    EXPECT_EQ(lines[4], "Note that the folder name must end in a \"\\\" and that folder");
    EXPECT_EQ(lines[8], "   Snipwood   7   C:\\Tools\\Relay\\LogFiles\\   trace*.log");
    EXPECT_EQ(lines[9], "   Snipwood   3   \"D:\\Archive\\log files\\\"   *.*");
#else
    EXPECT_EQ(lines[4], "Note that the folder name must end in a \"/\" and that folder");
    // Quoted, or a shell would expand them in the current folder.
    EXPECT_EQ(lines[8], "   Snipwood   7   /srv/relay/logfiles/   'trace*.log'");
    EXPECT_EQ(lines[9], "   Snipwood   3   \"/srv/archive/log files/\"   '*.*'");
#endif
    EXPECT_EQ(lines[11], "For more information, please see:");
    // Searching backwards from position 0 can only match at the start, so 0 means that the line
    // begins with this text.
    EXPECT_EQ(lines[12].rfind("   http", 0), 0u);
    for (const auto& line : lines)
        EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[10], "");
}
