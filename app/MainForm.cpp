// The main window's handlers: reading the command line, the run, and the
// window's own life. The window's layout is data, in MainForm.dfm.
#include "MainForm.h"

#include "AgeReading.h"
#include "CommandLine.h"
#include "Help.h"
#include "LeadingOptions.h"
#include "Outcomes.h"
#include "StartFolder.h"
#include "Unattended.h"
#include "vcl/SysUtils.h"
#include "win32.h"

#include <iterator>
#include <utility>

extern const std::string MainFormDescription;

TFormMain* FormMain = nullptr;

const char* const OverflowLine = "More files deleted than listed";
const char* const PreviewOverflowLine = "More files would be deleted than listed";

namespace {

const char* const MissingParametersTitle = "Snipwood - parameters are missing!";

const char* const NothingRunNote =
    "snipwood: nothing was run: the command line lacks a usable age, a folder or a wildcard; "
    "run Snipwood without arguments to see the usage.";

std::string BuildHelpText() {
    const char* const lines[] = {
        "Snipwood runs from the command line and requires three parameters:",
        "",
        "   <no. of daysto keep>   <folder name>   <filename wildcard>",
        "",
#ifdef _WIN32
        "Note that the folder name must end in a \"\\\" and that folder",
#else
        "Note that the folder name must end in a \"/\" and that folder",
#endif
        "names containing spaces must be within double quote marks.",
        "",
        "Examples:",
#ifdef _WIN32
        "   Snipwood   7   C:\\Tools\\Relay\\LogFiles\\   trace*.log",
        "   Snipwood   3   \"D:\\Archive\\log files\\\"   *.*",
#else
        // Quoted: a shell expands a bare wildcard in the current folder.
        "   Snipwood   7   /srv/relay/logfiles/   'trace*.log'",
        "   Snipwood   3   \"/srv/archive/log files/\"   '*.*'",
#endif
        "",
        "For more information, please see:",
        "   https://snipwood.example.org/",
    };
    std::string text;
    for (std::size_t index = 0; index < std::size(lines); ++index) {
        if (index > 0)
            text += "\r\n";
        text += lines[index];
    }
    return text;
}

// Error lines on standard error begin with the program's name.
const char* const ErrorPrefix = "snipwood: ";

std::string ArgumentAt(const std::vector<std::string>& arguments, std::size_t number) {
    return number >= 1 && number <= arguments.size() ? arguments[number - 1] : std::string();
}

} // namespace

const std::string HelpText = BuildHelpText();

TFormMain::TFormMain(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
    RegisterField("ButtonClose", ButtonClose);
    RegisterField("ListBoxFileList", ListBoxFileList);
    RegisterField("LabelFileList", LabelFileList);
    RegisterField("ButtonRun", ButtonRun);
    RegisterField("TimerRun", TimerRun);
    RegisterField("TreeScanner", TreeScanner);
    RegisterField("LabelFolder", LabelFolder);
    RegisterField("LabelDays", LabelDays);
    RegisterField("LabelReport", LabelReport);
    RegisterField("LabelExclusions", LabelExclusions);

    auto bind = [this](void (TFormMain::*handler)(vcl::TObject*)) {
        return [this, handler](vcl::TObject* sender) { (this->*handler)(sender); };
    };
    RegisterHandler("ButtonCloseClick", bind(&TFormMain::ButtonCloseClick));
    RegisterHandler("FormCreate", bind(&TFormMain::FormCreate));
    RegisterHandler("FormDestroy", bind(&TFormMain::FormDestroy));
    RegisterHandler("FormShow", bind(&TFormMain::FormShow));
    RegisterHandler("TimerRunTimer", bind(&TFormMain::TimerRunTimer));
    RegisterHandler("TreeScannerFileFound", bind(&TFormMain::TreeScannerFileFound));
    RegisterHandler("TreeScannerDirectoryDone", bind(&TFormMain::TreeScannerDirectoryDone));
    RegisterHandler("TreeScannerDirectoryError", bind(&TFormMain::TreeScannerDirectoryError));

    ReadDescription(MainFormDescription);
}

void TFormMain::FormCreate(vcl::TObject*) {
    const std::vector<std::string> arguments = CommandLineArguments();
    const TLeadingOptions options = ReadLeadingOptions(arguments);
    FDryRun = options.dryRun;
    FExclusions = options.exclusions;
    FDecidingTime = options.decidingTime;
    FKeepNewest = options.keepNewest;
    FInFlight = options.inFlight;

    // An argument that reached the program changed, or moved the ones after
    // it: none of them is read, so nothing runs on what was not meant.
    FUncarriedNote = UncarriedArgumentNote();

    // The log comes before anything else runs, and before the line is
    // judged: what it is asked to record must not happen unrecorded, and a
    // line refused is on record too. Help and version answer and run nothing.
    const bool answers =
        options.request == TOptionRequest::Help || options.request == TOptionRequest::Version;
    bool readArguments = true;
    if (!answers && !options.logFile.empty())
        readArguments = OpenLog(options, arguments);
    readArguments = AnswerOptions(options) && readArguments;

    const std::vector<std::string> rest(arguments.begin() + options.count, arguments.end());
    // A line left empty by an argument it could not carry is no start
    // without arguments.
    if (readArguments && rest.empty() && FUncarriedNote.empty())
        ShowUsage();

    SetDesktopFont(true);
    FAgeUsable = false;
    FFileList = new vcl::TStringList;
    readArguments = readArguments && FUncarriedNote.empty();
    const std::string misplaced = readArguments ? MisplacedOption(rest) : std::string();
    if (!misplaced.empty()) {
        RefuseLine(std::string(ErrorPrefix) + "options go in front of the age: " + misplaced);
        readArguments = false;
    }
    if (readArguments && rest.size() >= 3)
        ReadRunSettings(rest);

    ButtonRun->SetEnabled(FAgeUsable && !FFolder.empty() && !FFileList->CommaText().empty());
    if (!answers && !ButtonRun->Enabled()) {
        NoteOutcome(TExitCode::NothingRun);
        const std::string note = FUncarriedNote.empty() ? NothingRunNote : FUncarriedNote;
        if (!FNothingRunNamed)
            LogLine(note);
        EndLog();
        // Nobody is there to close a window that can only wait: the reason
        // is said, and the window closes itself as its user would, before
        // the message loop waits for anything (also when the system was
        // asked to start it minimized and it is never shown). It goes
        // minimized, also from a line refused before its -MIN was read, so
        // that it never shows in the middle of a screen on its way out.
        if (vcl::Application->ShowMainForm() &&
            !LeftForItsUser(arguments, WindowStationVisible())) {
            if (!FNothingRunNamed)
                vcl::Application->ErrorLine(note);
            FNothingRunNamed = true;
            FRunMinimized = true;
            Close();
        }
    }
    if (!FRunMinimized)
        SetPosition(vcl::TPosition::poScreenCenter);
}

bool TFormMain::AnswerOptions(const TLeadingOptions& options) {
    switch (options.request) {
    case TOptionRequest::Run:
        return true;
    case TOptionRequest::Help:
    case TOptionRequest::Version: {
        const bool help = options.request == TOptionRequest::Help;
        vcl::Application->SetTitle(help ? HelpTitle : VersionTitle);
        vcl::Application->InformationBox(help ? FullHelpText() : VersionText());
        vcl::Application->SetShowMainForm(false);
        vcl::Application->Terminate();
        return false;
    }
    case TOptionRequest::Refused:
        RefuseLine(std::string(ErrorPrefix) + options.refusal +
                   ": nothing was run; snipwood --help lists the options");
        return false;
    }
    return false;
}

void TFormMain::RefuseLine(const std::string& line) {
    FNothingRunNamed = true;
    ReportError(line, TExitCode::NothingRun);
}

void TFormMain::ShowUsage() {
    vcl::Application->SetTitle(MissingParametersTitle);
    vcl::Application->MessageBox(HelpText);
    vcl::Application->SetShowMainForm(false);
    vcl::Application->Terminate();
}

bool TFormMain::OpenLog(const TLeadingOptions& options, const std::vector<std::string>& arguments) {
    const std::string& path = options.logFile;
    FLogFile = path;
    DWORD error = ERROR_SUCCESS;
    if (FLog.Open(path, error)) {
        // The rules are on record as the run reads them, the default
        // spelled out, so that a log read later says what each run decided
        // by; options refused chose nothing.
        const std::string rules = options.request == TOptionRequest::Run
                                      ? RulesRecord(FDecidingTime, FKeepNewest)
                                      : std::string();
        LogLine(VersionText() + " started: " + ArgumentsText(arguments) + rules);
        if (MayChange())
            return true;
    } else {
        vcl::Application->ErrorLine(std::string(ErrorPrefix) + "cannot write the log " + path +
                                    ": " + vcl::SysErrorMessage(error));
    }
    FLog.Close();
    FNothingRunNamed = true;
    NoteOutcome(TExitCode::NothingRun);
    return false;
}

void TFormMain::ReadRunSettings(const std::vector<std::string>& arguments) {
    const TAgeReading age = ReadAge(ArgumentAt(arguments, 1), NowUTC());
    if (!age.label.empty())
        LabelDays->SetCaption(age.label + RulesCaption(FDecidingTime, FKeepNewest));
    if (age.cutOffSet)
        FCutOff = age.cutOff;
    FAgeUsable = age.usable;

    // One spelling of the start folder for the window, the listed paths and
    // the system's calls.
    FFolder = vcl::IncludeTrailingPathDelimiter(PlainFolder(ArgumentAt(arguments, 2)));
    LabelFolder->SetCaption(
        (FDryRun ? "Preview:   would delete files in:   " : "Delete files in:   ") + FFolder +
        "   matching");

    // The switches count only at the end, -MIN last.
    std::size_t k = arguments.size();
    if (vcl::UpperCase(ArgumentAt(arguments, k)) == "-MIN") {
        FRunMinimized = true;
        --k;
    }
    if (vcl::UpperCase(ArgumentAt(arguments, k)) == "-EMPTY") {
        FRemoveEmpty = true;
        --k;
    }
    for (std::size_t number = 3; number <= k; ++number)
        FFileList->Add(ArgumentAt(arguments, number));
    if (!FFileList->CommaText().empty())
        LabelFileList->SetCaption(FFileList->CommaText());

    if (!FExclusions.empty()) {
        vcl::TStringList exclusions;
        for (const std::string& pattern : FExclusions)
            exclusions.Add(pattern);
        LabelExclusions->SetCaption("except:   " + exclusions.CommaText());
    }
}

void TFormMain::FormDestroy(vcl::TObject*) {
    // A run stopped before its end, or never started, still closes its block.
    EndLog();
    delete FFileList;
    FFileList = nullptr;
}

void TFormMain::FormShow(vcl::TObject*) {
    FLastKeepAlive = 0;
    TimerRun->SetEnabled(ButtonRun->Enabled());
    if (!ButtonRun->Enabled() && !FNothingRunNamed)
        SetUnattendedCloseNote(FUncarriedNote.empty() ? NothingRunNote : FUncarriedNote);
    if (FRunMinimized) {
        SetTop(vcl::Screen->Height());
        vcl::Application->Minimize();
    }
}

void TFormMain::ButtonCloseClick(vcl::TObject*) {
    Close();
}

void TFormMain::TimerRunTimer(vcl::TObject*) {
    TimerRun->SetEnabled(false);
    if (FRunStarted)
        return;
    const std::string folder = vcl::ExtractFilePath(FFolder);
    const std::string masks = FFileList != nullptr ? FFileList->CommaText() : std::string();
    if (folder.empty() || masks.empty())
        return;
    FRunStarted = true;

    const vcl::TCursor savedCursor = vcl::Screen->Cursor();
    vcl::Screen->SetCursor(vcl::crHourGlass);
    const DWORD savedPriority = SetIdlePriority(true);
    TreeScanner->SetInitialDirectory(folder);
    TreeScanner->SetFileMaskCommaText(masks);
    TreeScanner->SetExclusions(FExclusions);
    TreeScanner->SetKeptFile(FLog.FileIdentity());
    // The walk applies the run's rules itself, ahead of the events; the
    // handlers only report.
    TreeScanner->SetSelection(TSelection(TSelectionRules{FCutOff, FDecidingTime, FKeepNewest}));
    TreeScanner->SetDeletesChosen(!FDryRun);
    TreeScanner->SetInFlight(FInFlight);
    FDeletedCount = 0;

    auto finishWalk = [&] {
        ListBoxFileList->Items()->EndUpdate();
        RestorePriority(savedPriority);
        vcl::Screen->SetCursor(savedCursor);
    };
    ListBoxFileList->Items()->BeginUpdate();
    try {
        TreeScanner->Search();
    } catch (...) {
        // The list, the priority and the cursor come back on every road; a
        // run abandoned is a run that failed.
        finishWalk();
        NoteOutcome(TExitCode::Failed);
        throw;
    }
    finishWalk();

    LabelReport->SetCaption(ReportLine());
    EndLog();
    UpdateWindow(WindowHandle());
    if (!FRunMinimized)
        Sleep(ReportPause);
    Close();
}

void TFormMain::TreeScannerFileFound(vcl::TObject*) {
    KeepAlive();
    const std::string& path = TreeScanner->FileFound();
    // The walk has run the file's course under the run's rules already: its
    // look, the verdict, the fresh look just before a deletion (a file
    // written, set read-only or hidden since stays), and the deletion itself
    // through the held folder. The window tells what happened.
    const TFileResult& result = TreeScanner->FileResult();
    switch (result.step) {
    case TFileStep::LookFailed:
        CarriedOut(TAct::LookAtFile, TreeScanner->FoundFile().lookError, path);
        return;
    case TFileStep::Kept:
        ChosenForDeletion(result.verdict, path);
        return;
    case TFileStep::FreshLookFailed:
        CarriedOut(TAct::LookAtFile, result.error, path);
        return;
    case TFileStep::KeptOnFreshLook:
        ChosenForDeletion(result.freshVerdict, path);
        return;
    case TFileStep::KeptAsLog: {
        // The log stays whatever the rules say: the run is on record there.
        // It is named, in the list beyond its limit too, so that nobody looks
        // for it among the deleted.
        const std::string line = "kept " + path + ": it is this run's log";
        LogLine(line);
        ListLine(line);
        return;
    }
    case TFileStep::Chosen: // a preview lists what passed the same look
    case TFileStep::Deleted:
        ListDeleted(path);
        return;
    case TFileStep::DeleteFailed:
        CarriedOut(TAct::DeleteFile, result.error, path);
        return;
    case TFileStep::Stopped:
        return;
    }
}

bool TFormMain::ChosenForDeletion(TVerdict verdict, const std::string& path) {
    if (verdict == TVerdict::Delete)
        return true;
    // A rule that could not be applied is a failure, never a guess; every
    // other keep is the rules' own.
    if (KeepsAsFailure(verdict))
        ReportError(std::string(ErrorPrefix) + "cannot read the " +
                        DecidingTimeName(FDecidingTime) + " of " + path +
                        ": the file system keeps none",
                    TExitCode::Failed);
    return false;
}

bool TFormMain::CarriedOut(TAct act, DWORD error, const std::string& path) {
    const TOutcome outcome = Triage(act, error);
    if (outcome == TOutcome::Done)
        return true;
    if (!IsReported(outcome))
        return false;
    std::string line = ErrorPrefix;
    switch (outcome) {
    case TOutcome::NotAFolder:
        line += "not a folder: " + path;
        break;
    case TOutcome::NoSuchFolder:
        line += "no such folder: " + path;
        break;
    default: {
        const char* what = "cannot read folder ";
        if (act == TAct::LookAtFile)
            what = "cannot look at ";
        else if (act == TAct::DeleteFile)
            what = "cannot delete ";
        else if (act == TAct::RemoveFolder)
            what = "cannot remove folder ";
        line += what + path + ": " + vcl::SysErrorMessage(error);
        break;
    }
    }
    ReportError(line, MeansNothingRan(outcome) ? TExitCode::NothingRun : TExitCode::Failed);
    return false;
}

void TFormMain::ListDeleted(const std::string& path) {
    ++FDeletedCount;
    // Every one goes into the log, also past the list's end. The line is put
    // together only for a log: a path of a deep tree is long, and a run
    // without a log would copy it for nothing at every file.
    if (FLog.IsOpen())
        LogLine((FDryRun ? "would delete " : "deleted ") + path, path);
    const int listed = ListBoxFileList->Items()->Count();
    if (listed < ListedPathsAtMost)
        ListLine(path);
    else if (listed == ListedPathsAtMost)
        ListLine(FDryRun ? PreviewOverflowLine : OverflowLine);
}

void TFormMain::ListLine(const std::string& line) {
    try {
        ListBoxFileList->Items()->Add(line);
    } catch (const vcl::EOutOfResources& error) {
        // What the line tells is done and counted, and on record in the log
        // when there is one; a window that does not show it fails the run.
        ReportError(std::string(ErrorPrefix) + "cannot show in the list: " + line + ": " +
                        error.Message(),
                    TExitCode::Failed);
    }
}

void TFormMain::TreeScannerDirectoryDone(vcl::TObject*) {
    if (!FRemoveEmpty || FDryRun || !MayChange())
        return;
    const std::string& folder = TreeScanner->FileFound();
    // Through the parent's held folder, and only the folder that was walked
    // (the start folder, which has none, by its path).
    const DWORD error = TreeScanner->RemoveDoneDirectory();
    // A folder that could not be read has been named already (or was gone);
    // what keeps it from going is that it could not be read.
    if (error != 0 && TreeScanner->DoneDirectoryUnread())
        return;
    if (CarriedOut(TAct::RemoveFolder, error, folder) && FLog.IsOpen())
        LogLine("removed folder " + folder, folder);
}

void TFormMain::TreeScannerDirectoryError(vcl::TObject*) {
    const std::string& folder = TreeScanner->FileFound();
    // A start folder that is missing or no folder means that nothing could
    // run; a folder below it that is gone since it was listed needs no
    // walking, as a file gone since the listing needs no deleting.
    const bool start = folder == TreeScanner->InitialDirectory();
    CarriedOut(start ? TAct::ReadStartFolder : TAct::ReadFolder, TreeScanner->ErrorCode(), folder);
}

void TFormMain::KeepAlive() {
    const uint32_t now = SystemTickCount();
    if (static_cast<uint32_t>(now - FLastKeepAlive) > KeepAliveGap) {
        FLastKeepAlive = now;
        CheckMessageQueue();
    }
}

void TFormMain::NoteOutcome(TExitCode code) {
    if (static_cast<int>(code) > static_cast<int>(FExitCode))
        FExitCode = code;
}

void TFormMain::ReportError(const std::string& line, TExitCode code) {
    NoteOutcome(code);
    vcl::Application->ErrorLine(line);
    LogLine(line);
}

void TFormMain::LogLine(const std::string& text, const std::string& recorded) {
    if (!FLog.IsOpen())
        return;
    if (!FLogFailure.empty()) {
        // Done ahead of the break (the walk deletes ahead of the events),
        // and named where it is still on record.
        if (!recorded.empty())
            vcl::Application->ErrorLine(FLogFailure + "; not recorded there: " + recorded);
        return;
    }
    DWORD error = ERROR_SUCCESS;
    if (FLog.Write(text, error))
        return;
    FLogFailure = std::string(ErrorPrefix) + "cannot write the log " + FLogFile + ": " +
                  vcl::SysErrorMessage(error);
    NoteOutcome(TExitCode::Failed);
    // Nothing more is deleted: the walk stops at once (no effect outside
    // one).
    if (TreeScanner != nullptr)
        TreeScanner->StopWalk();
    // What the line would have recorded is done already: it is named here,
    // where it is still on record.
    std::string rest;
    if (!recorded.empty())
        rest = "; not recorded there: " + recorded;
    else if (FRunStarted)
        rest = "; the run deletes nothing more";
    vcl::Application->ErrorLine(FLogFailure + rest);
}

std::string TFormMain::ReportLine() const {
    return vcl::IntToStr(FDeletedCount) + (FDryRun ? " files would be deleted" : " files deleted");
}

void TFormMain::EndLog() {
    if (!FLog.IsOpen())
        return;
    if (MayChange())
        LogLine((FRunStarted ? ReportLine() : std::string("nothing was run")) + "; " +
                SecondsText(FLog.ElapsedSeconds()) + " seconds; exit code " +
                vcl::IntToStr(ExitCode()));
    FLog.Close();
}

void MainFormStartUp() {}

void MainFormShutDown() {}
