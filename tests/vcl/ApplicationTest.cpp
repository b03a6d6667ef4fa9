// The application object: the message loop, closing, terminating, the guard
// around handlers, timers, boxes, the title and the screen.
#include "LibraryFixture.h"

#include <stdexcept>

namespace {

// Ends any loop that would otherwise wait for ever.
class QuitWhenIdle : public posix::MessageSource {
  public:
    // The count lets a test tell a loop that ended by itself (0) from one that had to be ended
    // here.
    void Idle() override {
        ++idleCalls;
        PostQuitMessage(0);
    }
    // Every index other than SM_CXSCREEN answers 1024, which the screen test below reads back as
    // the height.
    int SystemMetric(int index) override { return index == SM_CXSCREEN ? 1280 : 1024; }
    int idleCalls = 0;
};

// TimerRun starts disabled, so that no timer is armed until a test enables it. The form owns three
// components, the number FormDestroy reports.
const char* const Description = R"(object FormMain: TForm
  OnShow = FormShow
  OnDestroy = FormDestroy
  object ButtonGo: TButton
    OnClick = GoClick
  end
  object LabelInfo: TLabel
    Caption = 'Info'
  end
  object TimerRun: TTimer
    Enabled = False
    Interval = 20
    OnTimer = TimerTick
  end
end
)";

// A form that notes its events in log and then calls an optional hook, so that a test can act from
// inside a handler while the loop is running.
class TMainForm : public vcl::TForm {
  public:
    explicit TMainForm(vcl::TComponent* owner) : vcl::TForm(owner) {
        // Fields and handlers are registered before ReadDescription runs, so that the names in the
        // text can be tied to them.
        RegisterField("ButtonGo", ButtonGo);
        RegisterField("TimerRun", TimerRun);
        RegisterHandler("FormShow", [this](vcl::TObject*) {
            log.push_back("show");
            if (onShow)
                onShow();
        });
        RegisterHandler("FormDestroy", [this](vcl::TObject*) {
            // The components are still there.
            if (destroyLog != nullptr)
                destroyLog->push_back("destroy with " + std::to_string(ComponentCount()));
        });
        RegisterHandler("GoClick", [this](vcl::TObject*) {
            log.push_back("click");
            if (onClick)
                onClick();
        });
        RegisterHandler("TimerTick", [this](vcl::TObject*) {
            log.push_back("tick");
            if (onTick)
                onTick();
        });
        ReadDescription(Description);
    }
    vcl::TButton* ButtonGo = nullptr;
    vcl::TTimer* TimerRun = nullptr;
    std::vector<std::string> log;
    // Points outside the form, so that what FormDestroy writes can still be read once the form and
    // its log are gone.
    std::vector<std::string>* destroyLog = nullptr;
    std::function<void()> onShow, onClick, onTick;
};

class Application : public testvcl::LibraryTest {
  protected:
    void SetUp() override {
        testvcl::LibraryTest::SetUp();
        posix::SetMessageSource(&source);
        // CreateForm fills in the pointer it is given, and the first form made becomes the main
        // form.
        vcl::Application->CreateForm(form);
        form->destroyLog = &destroyLog;
    }
    void TearDown() override {
        testvcl::LibraryTest::TearDown();
        // The source is a member of this fixture, so the pointer to it must not stay set when the
        // fixture is destroyed.
        posix::SetMessageSource(nullptr);
    }
    // Posts what a real button sends its parent: BN_CLICKED in the high word of wParam and the
    // button's handle in lParam. The click is only queued; its handler runs when ProcessMessages
    // or Run takes it out.
    void Click(vcl::TControl* control) {
        PostMessageA(form->WindowHandle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                     reinterpret_cast<LPARAM>(control->Handle()));
    }

    QuitWhenIdle source;
    TMainForm* form = nullptr;
    std::vector<std::string> destroyLog;
};

TEST_F(Application, FirstFormCreatedIsTheMainForm) {
    EXPECT_EQ(vcl::Application->MainForm(), form);
    TMainForm* second = nullptr;
    vcl::Application->CreateForm(second);
    EXPECT_EQ(vcl::Application->MainForm(), form);
}

TEST_F(Application, RunShowsTheMainFormAndEndsOnTerminate) {
    form->onShow = [] { vcl::Application->Terminate(); };
    vcl::Application->Run();
    EXPECT_TRUE(vcl::Application->Terminated());
    EXPECT_TRUE(form->Showing());
    EXPECT_EQ(form->log, (std::vector<std::string>{"show"}));
    EXPECT_EQ(recorder->CallsStartingWith("ShowForm"),
              (std::vector<std::string>{"ShowForm FormMain"}));
    // No idle call means that Terminate ended the loop and not the safety net in QuitWhenIdle.
    EXPECT_EQ(source.idleCalls, 0);
}

TEST_F(Application, RunWithoutShowingTheMainForm) {
    vcl::Application->SetShowMainForm(false);
    // The request is made before the loop exists and must still end it once Run starts.
    vcl::Application->Terminate();
    vcl::Application->Run();
    EXPECT_TRUE(vcl::Application->Terminated());
    EXPECT_FALSE(form->Showing());
    EXPECT_TRUE(form->log.empty());
    EXPECT_TRUE(recorder->CallsStartingWith("ShowForm").empty());
}

TEST_F(Application, ClosingTheMainFormTerminatesWithoutHidingIt) {
    form->Show();
    form->Close();
    EXPECT_FALSE(vcl::Application->Terminated()); // only once the quit message is met
    vcl::Application->ProcessMessages();
    EXPECT_TRUE(vcl::Application->Terminated());
    EXPECT_TRUE(form->Showing());
    EXPECT_TRUE(recorder->CallsStartingWith("HideForm").empty());
}

TEST_F(Application, CloseMessageEndsTheLoop) {
    // Run does not return before the loop ends, so the message is posted from a handler that runs
    // inside it.
    form->onShow = [this] { PostMessageA(form->WindowHandle(), WM_CLOSE, 0, 0); };
    vcl::Application->Run();
    EXPECT_TRUE(vcl::Application->Terminated());
    EXPECT_EQ(source.idleCalls, 0);
}

TEST_F(Application, ClosingAnotherFormHidesIt) {
    TMainForm* second = nullptr;
    vcl::Application->CreateForm(second);
    second->Show();
    ASSERT_TRUE(second->Showing());
    PostMessageA(second->WindowHandle(), WM_CLOSE, 0, 0);
    vcl::Application->ProcessMessages();
    EXPECT_FALSE(second->Showing());
    EXPECT_FALSE(vcl::Application->Terminated());
    // Both forms are read from the same description, so the second one is called FormMain too.
    EXPECT_EQ(recorder->CallsStartingWith("HideForm"),
              (std::vector<std::string>{"HideForm FormMain"}));
}

TEST_F(Application, OtherMessagesAreLeftToTheWidgetSet) {
    // The 42 is there so that a refused message that wrote to result would show.
    LRESULT result = 42;
    EXPECT_FALSE(form->HandleMessage(WM_USER, 0, 0, result));
    // 12345 is the handle of no control on the form, so this click belongs to no button and is
    // refused like WM_USER.
    EXPECT_FALSE(form->HandleMessage(WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), 12345, result));
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(form->log.empty());
}

TEST_F(Application, ProcessMessagesHandlesWhatWaitsAndStopsAtQuit) {
    form->Show();
    Click(form->ButtonGo);
    Click(form->ButtonGo);
    // The quit is queued behind both clicks, so they are still handled before it is met.
    vcl::Application->Terminate();
    vcl::Application->ProcessMessages();
    EXPECT_EQ(form->log, (std::vector<std::string>{"show", "click", "click"}));
    EXPECT_TRUE(vcl::Application->Terminated());
}

TEST_F(Application, ProcessMessagesReturnsWhenNothingWaits) {
    vcl::Application->ProcessMessages();
    EXPECT_FALSE(vcl::Application->Terminated());
    // With an empty queue ProcessMessages returns without calling Idle, whereas Run would go on to
    // it.
    EXPECT_EQ(source.idleCalls, 0);
}

TEST_F(Application, ThrowingClickReachesTheErrorBoxAndTheLoopGoesOn) {
    form->onShow = [this] {
        // Two clicks are queued because the first one throws: the second is handled only if the
        // loop has survived.
        Click(form->ButtonGo);
        Click(form->ButtonGo);
    };
    int clicks = 0;
    form->onClick = [&clicks] {
        if (++clicks == 1)
            throw vcl::EConvertError("Invalid argument to date encode");
        vcl::Application->Terminate();
    };
    vcl::Application->Run();
    EXPECT_EQ(clicks, 2);
    // The box carries the default title, which is the name of the test executable.
    EXPECT_EQ(recorder->CallsStartingWith("ErrorBox"),
              (std::vector<std::string>{"ErrorBox vcl_tests | Invalid argument to date encode"}));
    EXPECT_TRUE(vcl::Application->Terminated());
}

TEST_F(Application, ClickOnADisabledButtonIsIgnored) {
    form->ButtonGo->SetEnabled(false);
    // The message goes straight to the form, past any widget that would swallow the click, so the
    // form's own handling has to look at the enabled state.
    Click(form->ButtonGo);
    vcl::Application->ProcessMessages();
    EXPECT_TRUE(form->log.empty());
}

TEST_F(Application, TimerTicksUntilDisabled) {
    form->onTick = [this] {
        // TimerTick writes to log before it calls the hook, so the size counts the tick being
        // handled and the third one turns the timer off.
        if (form->log.size() == 3)
            form->TimerRun->SetEnabled(false);
    };
    form->TimerRun->SetEnabled(true);
    EXPECT_TRUE(posix::AnyTimerArmed());
    // A shown form would add "show" to log and upset the count of ticks.
    vcl::Application->SetShowMainForm(false);
    vcl::Application->Run(); // ends through the idle source once the timer is off
    EXPECT_EQ(form->log, (std::vector<std::string>{"tick", "tick", "tick"}));
    EXPECT_FALSE(posix::AnyTimerArmed());
    // Idle comes once, after the last tick: while the timer is armed the loop waits for it and
    // does not go idle.
    EXPECT_EQ(source.idleCalls, 1);
}

TEST_F(Application, ThrowingTimerHandlerReachesTheErrorBox) {
    form->onTick = [this] {
        // Turned off before the throw, or the timer would keep firing and the loop would never go
        // idle and end.
        form->TimerRun->SetEnabled(false);
        throw std::runtime_error("tick failed");
    };
    form->TimerRun->SetEnabled(true);
    vcl::Application->SetShowMainForm(false);
    vcl::Application->Run();
    EXPECT_EQ(recorder->CallsStartingWith("ErrorBox"),
              (std::vector<std::string>{"ErrorBox vcl_tests | tick failed"}));
}

TEST_F(Application, TimerWithoutHandlerOrIntervalIsNotArmed) {
    vcl::TTimer timer(nullptr);
    timer.SetEnabled(true);
    EXPECT_FALSE(posix::AnyTimerArmed());
    timer.OnTimer = [](vcl::TObject*) {};
    // The timer counts as enabled already, but had no handler then; enabling it again after
    // OnTimer is set is what arms it.
    timer.SetEnabled(true);
    EXPECT_TRUE(posix::AnyTimerArmed());
    timer.SetInterval(0);
    EXPECT_FALSE(posix::AnyTimerArmed());
}

TEST_F(Application, ShutDownFreesTheFormsOnDestroyFirst) {
    std::vector<std::string> log;
    form->destroyLog = &log;
    recorder->calls.clear();
    auto* widgetSet = recorder;
    vcl::ShutDown();
    // The 3 shows that OnDestroy runs while ButtonGo, LabelInfo and TimerRun still exist.
    EXPECT_EQ(log, (std::vector<std::string>{"destroy with 3"}));
    (void)widgetSet; // freed with the library; its record is gone with it
    EXPECT_EQ(vcl::Application, nullptr);
    EXPECT_EQ(vcl::Screen, nullptr);
    EXPECT_EQ(vcl::WidgetSet(), nullptr);
    vcl::StartUp(); // for TearDown
}

TEST_F(Application, FreeingAFormTellsTheWidgetSet) {
    recorder->calls.clear();
    vcl::TObject::Free(form);
    // The controls go in reverse order of creation and the form last. TimerRun leaves no entry, as
    // it has no widget.
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"DestroyControl LabelInfo", "DestroyControl ButtonGo",
                                        "DestroyForm FormMain"}));
    // The application has to forget a freed main form, or it would keep a dangling pointer.
    EXPECT_EQ(vcl::Application->MainForm(), nullptr);
}

TEST_F(Application, MessageBoxAndTitle) {
    vcl::Application->MessageBox("text");
    vcl::Application->SetTitle("Snipwood - parameters are missing!");
    vcl::Application->MessageBox("usage");
    // The title is taken anew for each box: the first one still shows the default, the second the
    // title just set.
    EXPECT_EQ(recorder->calls.back(), "MessageBox Snipwood - parameters are missing! | usage");
    EXPECT_EQ(recorder->CallsStartingWith("MessageBox vcl_tests | text").size(), 1u);
    EXPECT_EQ(recorder->CallsStartingWith("SetTitle").size(), 1u);
}

TEST_F(Application, MinimizeAndCursorGoToTheWidgetSet) {
    vcl::Application->Minimize();
    vcl::Screen->SetCursor(vcl::crHourGlass);
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crHourGlass);
    EXPECT_EQ(recorder->CallsStartingWith("Minimize").size(), 1u);
    // The value of crHourGlass is -11, and the recorder writes the number.
    EXPECT_EQ(recorder->CallsStartingWith("SetCursor -11").size(), 1u);
}

TEST_F(Application, ScreenSizeComesFromTheSystemMetrics) {
    EXPECT_EQ(vcl::Screen->Width(), 1280);
    EXPECT_EQ(vcl::Screen->Height(), 1024);
}

TEST(ApplicationTitle, DefaultTitleFromTheExecutable) {
    // Made without the fixture, so the title comes from the running program's file name; the test
    // holds only while the executable is called vcl_tests.
    vcl::TApplication application(nullptr);
    EXPECT_EQ(application.Title(), "vcl_tests");
}

struct TitleCase {
    const char* path;
    const char* title;
};

class ApplicationTitleRule : public testing::TestWithParam<TitleCase> {};

TEST_P(ApplicationTitleRule, FileNameCutAtFirstDotRestLowerCase) {
    EXPECT_EQ(vcl::TitleFromExecutable(GetParam().path), GetParam().title);
}

// In "/opt/x.y/SNIP.tar.gz" the folder goes first, so its dot does not count; "SNIP" is left
// before the first dot and becomes "Snip". The first letter keeps its case, so "snipwood" stays as
// it is, and ".hidden" has nothing before its dot.
INSTANTIATE_TEST_SUITE_P(Paths, ApplicationTitleRule,
                         testing::Values(TitleCase{"/usr/local/bin/snipwood", "snipwood"},
                                         TitleCase{"/opt/SnipWood.Exe", "Snipwood"},
                                         TitleCase{"/opt/x.y/SNIP.tar.gz", "Snip"},
                                         TitleCase{"Snipwood", "Snipwood"},
                                         TitleCase{"/opt/.hidden", ""}, TitleCase{"", ""}));

} // namespace
