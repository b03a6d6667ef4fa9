// TFormMain, the program's one window: it reads the command line into the
// run settings, starts the run by itself shortly after it is shown, deletes
// the old matching files, lists and counts them, and closes when done.
#pragma once

#include "LeadingOptions.h"
#include "Outcomes.h"
#include "RunLog.h"
#include "Selection.h"
#include "TreeScan.h"
#include "Utils.h"
#include "vcl/Forms.h"

#include <cstdint>
#include <string>
#include <vector>

struct TLeadingOptions;

// The process's exit code, the same on both systems: what the run met.
enum class TExitCode : int {
    Done = 0,       // the rules were carried out (also with nothing to delete)
    Failed = 1,     // the run ran, but a folder could not be read or the
                    // system refused a deletion or removal the rules asked for
    NothingRun = 2, // nothing could run: the command line, the start folder
                    // or the log did not allow it
};

class TFormMain : public vcl::TForm {
  public:
    explicit TFormMain(vcl::TComponent* AOwner);

    // Components, built from the form description.
    vcl::TButton* ButtonClose = nullptr;
    vcl::TListBox* ListBoxFileList = nullptr;
    vcl::TLabel* LabelFileList = nullptr;
    vcl::TButton* ButtonRun = nullptr;
    vcl::TTimer* TimerRun = nullptr;
    TTreeScanner* TreeScanner = nullptr;
    vcl::TLabel* LabelFolder = nullptr;
    vcl::TLabel* LabelDays = nullptr;
    vcl::TLabel* LabelReport = nullptr;
    vcl::TLabel* LabelExclusions = nullptr;

    // Event handlers.
    void ButtonCloseClick(vcl::TObject* Sender);
    void FormCreate(vcl::TObject* Sender);
    void FormDestroy(vcl::TObject* Sender);
    void FormShow(vcl::TObject* Sender);
    void TimerRunTimer(vcl::TObject* Sender);
    void TreeScannerFileFound(vcl::TObject* Sender);
    void TreeScannerDirectoryDone(vcl::TObject* Sender);
    void TreeScannerDirectoryError(vcl::TObject* Sender);

    // The exit code of what the program met so far.
    int ExitCode() const { return static_cast<int>(FExitCode); }

  private:
    // The tests read the run settings through their inspector (see
    // tests/seams/Seams.h); the program has no code of it.
    friend struct TFormMainInspector;

    // The steps of FormCreate.
    // Answers help, version and a refused option; true when the arguments
    // after the options are to be read.
    bool AnswerOptions(const TLeadingOptions& options);
    // A line that runs nothing, named on standard error and in the log.
    void RefuseLine(const std::string& line);
    void ShowUsage();
    // Opens the options' log and writes its first line (the arguments, and
    // the rules when the options were read); false, with the reason named on
    // standard error, when it cannot be opened.
    bool OpenLog(const TLeadingOptions& options, const std::vector<std::string>& arguments);
    // The age, the folder, the switches and the wildcards, from the
    // arguments after the options.
    void ReadRunSettings(const std::vector<std::string>& arguments);

    // Raises the exit code to `code`; nothing lowers it.
    void NoteOutcome(TExitCode code);
    // An error line on standard error and in the log, and its exit code.
    void ReportError(const std::string& line, TExitCode code);
    // A line of the log, when there is one. A line that cannot be written
    // stops the walk (StopWalk: none may go unrecorded) and fails the run;
    // the path that it records (a deleted file, a removed folder), when it
    // records one, is named in the error line instead, and so is every path
    // recorded after it (done ahead of the break).
    void LogLine(const std::string& text, const std::string& recorded = std::string());
    // The log's last line (the report line, the elapsed seconds and the exit
    // code), once; the log is closed after it.
    void EndLog();
    // The report line: the count and what happened to the files.
    std::string ReportLine() const;
    // Whether the run may still delete and remove: not after a log line
    // failed.
    bool MayChange() const { return FLogFailure.empty(); }

    void KeepAlive();
    // Whether the rules' verdict on the file at `path` is to delete it; a
    // keep that is a failure of the run is named on an error line.
    bool ChosenForDeletion(TVerdict verdict, const std::string& path);
    // Whether the act on `path` was done (`error` 0); else what the system
    // answered is triaged (Outcomes.h) and, where it is no outcome the rules
    // or the run allow for, named on an error line with its exit code.
    bool CarriedOut(TAct act, DWORD error, const std::string& path);
    // Counts a deleted file (or, in a preview, one that would go) and lists it.
    void ListDeleted(const std::string& path);
    // A line of the list; one that the list cannot take fails the run.
    void ListLine(const std::string& line);

    int32_t FDeletedCount = 0;
    bool FRemoveEmpty = false;
    std::string FFolder;
    vcl::TStringList* FFileList = nullptr;
    // "-MIN" was given; also for a window that closes at once because nobody
    // could close it, so that it goes minimized.
    bool FRunMinimized = false;
    TDateStamp FCutOff = 0.0;
    // --time and --keep-newest, as read: with FCutOff, the rules the run
    // decides by.
    TDecidingTime FDecidingTime = TDecidingTime::Modified;
    uint32_t FKeepNewest = 0;
    // --in-flight, as read: how many calls the walk may have in flight.
    unsigned FInFlight = DefaultInFlight;
    uint32_t FLastKeepAlive = 0;
    // Whether an age was read that allows a run.
    bool FAgeUsable = false;
    // One run per start of the program: later presses of Run are ignored.
    bool FRunStarted = false;
    // --dry-run: the run decides as ever but deletes and removes nothing.
    bool FDryRun = false;
    // Why nothing runs (an option refused, a log that cannot be opened) has
    // been named on standard error already.
    bool FNothingRunNamed = false;
    // --exclude: name patterns the walk leaves alone, in the order given.
    std::vector<std::string> FExclusions;
    // --log: the log's file and the log, open from FormCreate to its last line.
    std::string FLogFile;
    TRunLog FLog;
    // Why a line of the log could not be written, as its error line begins
    // ("snipwood: cannot write the log ..."); empty while every line could.
    // Once set, the run deletes nothing more.
    std::string FLogFailure;
    // Only rises (NoteOutcome); read by the main block after the message loop.
    TExitCode FExitCode = TExitCode::Done;
    // Why the command line was not read (an argument it cannot carry), or "".
    std::string FUncarriedNote;
};

// The program's one window, made by the main block.
extern TFormMain* FormMain;

// Shown when the program is started without arguments.
extern const std::string HelpText;

// Lines of the report and the list, and their forms in a preview.
extern const char* const OverflowLine;
extern const char* const PreviewOverflowLine;
constexpr int ListedPathsAtMost = 1000;
constexpr uint32_t KeepAliveGap = 1500;
constexpr DWORD ReportPause = 2000;

void MainFormStartUp();
void MainFormShutDown();
