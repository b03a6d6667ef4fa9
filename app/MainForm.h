// TFormMain, the program's one window: it reads the command line into the
// run settings, starts the run by itself shortly after it is shown, deletes
// the old matching files, lists and counts them, and closes when done.
#pragma once

#include "Utils.h"
#include "TreeScan.h"
#include "vcl/Forms.h"

#include <cstdint>
#include <string>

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

    // Event handlers.
    void ButtonCloseClick(vcl::TObject* Sender);
    void FormCreate(vcl::TObject* Sender);
    void FormDestroy(vcl::TObject* Sender);
    void FormShow(vcl::TObject* Sender);
    void TimerRunTimer(vcl::TObject* Sender);
    void TreeScannerFileFound(vcl::TObject* Sender);
    void TreeScannerDirectoryDone(vcl::TObject* Sender);
    void TreeScannerDirectoryError(vcl::TObject* Sender);

  private:
    // The tests read the run settings through their inspector (see
    // tests/seams/Seams.h); the program has no code of it.
    friend struct TFormMainInspector;

    void KeepAlive();
    // Whether a last-write time lies before the cut-off.
    bool IsOld(TDateStamp time) const;
    // Counts a deleted file (or, in a preview, one that would go) and lists it.
    void ListDeleted(const std::string& path);

    int32_t FDeletedCount = 0;
    bool FRemoveEmpty = false;
    std::string FFolder;
    vcl::TStringList* FFileList = nullptr;
    bool FRunMinimized = false;
    TDateStamp FCutOff = 0.0;
    uint32_t FLastKeepAlive = 0;
    // Whether an age was read that allows a run.
    bool FAgeUsable = false;
    // One run per start of the program: later presses of Run are ignored.
    bool FRunStarted = false;
    // --dry-run: the run decides as ever but deletes and removes nothing.
    bool FDryRun = false;
    // An option in front of the age was not understood; it has been named
    // on standard error already.
    bool FOptionRefused = false;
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
