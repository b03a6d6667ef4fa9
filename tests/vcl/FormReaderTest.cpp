// Building a form from its description: every kind of value, fields,
// handlers, the widgetset calls that follow, faulty descriptions, and
// components whose class does not fit their field.
#include "LibraryFixture.h"

namespace {

// A component class of the program's own, registered for descriptions.
class TGauge : public vcl::TComponent {
  public:
    // The owner goes straight to the base class, so a gauge made while a description is read
    // belongs to its form like any library component.
    explicit TGauge(vcl::TComponent* owner) : vcl::TComponent(owner) {}
    // Each property is taken only when both its name and the kind of its value fit. Anything else,
    // including Kinds or Mode with a value of another kind, goes on to the base class, whose
    // result decides whether the property is accepted. Left and Top of the gauge in
    // GoodDescription take that path.
    bool SetProperty(const std::string& name, const vcl::TPropertyValue& value) override {
        if (name == "Kinds" && value.kind == vcl::TPropertyValue::Set) {
            kinds = value.set;
            return true;
        }
        if (name == "Mode" && value.kind == vcl::TPropertyValue::Identifier) {
            mode = value.text;
            return true;
        }
        return vcl::TComponent::SetProperty(name, value);
    }
    // Hands out the address of the member itself, so a handler assigned through the slot is the
    // one a later call to OnFull runs. Other event names are left to the base class.
    vcl::TNotifyEvent* EventSlot(const std::string& name) override {
        return name == "OnFull" ? &OnFull : vcl::TComponent::EventSlot(name);
    }
    // Leaves a trace that the reader made this call, which ComponentsFieldsAndHandlers checks once
    // the description has been read.
    void Loaded() override { loaded = true; }

    std::vector<std::string> kinds;
    std::string mode;
    bool loaded = false;
    vcl::TNotifyEvent OnFull;
};

class TTestForm : public vcl::TForm {
  public:
    // Fields and handlers are tied to the description by these strings, not by the C++ member
    // names. They have to be registered before ReadDescription runs, because a handler name that
    // is not registered, or a registered field that finds no object, makes the reading fail.
    explicit TTestForm(vcl::TComponent* owner) : vcl::TForm(owner) {
        RegisterField("LabelTop", LabelTop);
        RegisterField("ButtonGo", ButtonGo);
        RegisterField("ListBoxLines", ListBoxLines);
        RegisterField("TimerTick", TimerTick);
        RegisterField("Gauge", Gauge);
        RegisterHandler("FormCreate", [this](vcl::TObject*) { log.push_back("create"); });
        RegisterHandler("FormShow", [this](vcl::TObject*) { log.push_back("show"); });
        // The sender is cast to a component without a check, so this handler must only be attached
        // to events whose sender is a TComponent. The name it logs shows that the button passed
        // itself.
        RegisterHandler("GoClick", [this](vcl::TObject* sender) {
            log.push_back("click " + static_cast<vcl::TComponent*>(sender)->Name());
        });
        RegisterHandler("Tick", [this](vcl::TObject*) { log.push_back("tick"); });
        RegisterHandler("GaugeFull", [this](vcl::TObject*) { log.push_back("full"); });
    }

    vcl::TLabel* LabelTop = nullptr;
    vcl::TButton* ButtonGo = nullptr;
    vcl::TListBox* ListBoxLines = nullptr;
    vcl::TTimer* TimerTick = nullptr;
    TGauge* Gauge = nullptr;
    std::vector<std::string> log;
};

const char* const GoodDescription = R"(object FormTest: TTestForm
  Left = 215
  Top = -126
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsDialog
  Caption = 'It''s a '#39'test'#39 +
    ' form'
  ClientHeight = 261
  ClientWidth = 547
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -13
  Font.Name = 'Tahoma'
  Font.Style = [fsBold]
  OldCreateOrder = False
  Position = poScreenCenter
  Scaled = False
  OnCreate = FormCreate
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object LabelTop: TLabel
    Left = 8
    Top = 24
    Width = 40
    Height = 13
    Caption = 'File &list...'
  end
  object ButtonGo: TButton
    Left = 464
    Top = 192
    Width = 73
    Height = 25
    Caption = 'Run'
    Enabled = False
    TabOrder = 2
    OnClick = GoClick
  end
  object ListBoxLines: TListBox
    Left = 8
    Top = 56
    ItemHeight = 14
    TabOrder = 1
  end
  object TimerTick: TTimer
    Enabled = False
    Interval = 200
    OnTimer = Tick
    Left = 464
    Top = 152
  end
  object Gauge: TGauge
    Kinds = []
    Mode = gmFast
    OnFull = GaugeFull
    Left = 512
    Top = 120
  end
  object Unlisted: TLabel
    Caption = ''
  end
end
)";

class FormReader : public testvcl::LibraryTest {
  protected:
    // The base fixture starts the library first, then the gauge class is registered, so that
    // "object Gauge: TGauge" can be resolved in every test of this fixture and of those derived
    // from it.
    void SetUp() override {
        testvcl::LibraryTest::SetUp();
        vcl::RegisterComponentClass<TGauge>("TGauge");
    }
    // A form read from `description`, owned by the application.
    TTestForm* Read(const std::string& description) {
        // The form is stored in the member before reading starts, so a test can still look at its
        // log after ReadDescription has thrown. The application owns it, so tests do not delete
        // it.
        form = new TTestForm(vcl::Application);
        form->ReadDescription(description);
        return form;
    }
    TTestForm* form = nullptr;
};

// The caption covers the string syntax: a doubled quote stands for one quote, #39 is the character
// with that code, and + joins the next line. So 'It''s a ' then #39, 'test', #39 and ' form' give
// It's a 'test' form. Sets become bit masks: the two border icons are or-ed together, and [fsBold]
// alone gives 1.
TEST_F(FormReader, FormPropertiesOfEveryKind) {
    Read(GoodDescription);
    EXPECT_EQ(form->Name(), "FormTest");
    EXPECT_EQ(form->Left(), 215);
    EXPECT_EQ(form->Top(), -126);
    EXPECT_EQ(form->BorderIcons(), vcl::biSystemMenu | vcl::biMinimize);
    EXPECT_EQ(form->BorderStyle(), vcl::TBorderStyle::bsDialog);
    EXPECT_EQ(form->Caption(), "It's a 'test' form");
    EXPECT_EQ(form->ClientWidth(), 547);
    EXPECT_EQ(form->ClientHeight(), 261);
    EXPECT_EQ(form->Color(), vcl::clBtnFace);
    EXPECT_EQ(form->Font().Charset, 1); // DEFAULT_CHARSET (a macro on Windows)
    EXPECT_EQ(form->Font().Color, vcl::clWindowText);
    EXPECT_EQ(form->Font().Height, -13);
    EXPECT_EQ(form->Font().Name, "Tahoma");
    EXPECT_EQ(form->Font().Style, 1u);
    EXPECT_EQ(form->Position(), vcl::TPosition::poScreenCenter);
}

// Six components are created but only five have a registered field. Unlisted has none and is
// reached through FindComponent, so an object without a field is accepted.
TEST_F(FormReader, ComponentsFieldsAndHandlers) {
    Read(GoodDescription);
    ASSERT_NE(form->LabelTop, nullptr);
    ASSERT_NE(form->ButtonGo, nullptr);
    ASSERT_NE(form->ListBoxLines, nullptr);
    ASSERT_NE(form->TimerTick, nullptr);
    ASSERT_NE(form->Gauge, nullptr);
    EXPECT_EQ(form->ComponentCount(), 6);
    EXPECT_EQ(form->FindComponent("Unlisted")->Owner(), form);

    EXPECT_EQ(form->LabelTop->Caption(), "File &list...");
    EXPECT_EQ(form->LabelTop->ShownCaption(), "File list...");
    EXPECT_EQ(form->LabelTop->Left(), 8);
    EXPECT_EQ(form->LabelTop->Top(), 24);
    EXPECT_EQ(form->LabelTop->Width(), 40);
    EXPECT_EQ(form->LabelTop->Height(), 13);
    EXPECT_EQ(form->LabelTop->ParentForm(), form);
    EXPECT_EQ(form->LabelTop->Font().Name, "Tahoma"); // controls take the form's font

    EXPECT_FALSE(form->ButtonGo->Enabled());
    EXPECT_EQ(form->ButtonGo->TabOrder(), 2);
    EXPECT_EQ(form->ButtonGo->Caption(), "Run");
    // The button is disabled by the description, yet a direct Click still runs its handler, as the
    // log at the end of the test shows.
    form->ButtonGo->Click();
    EXPECT_EQ(form->ListBoxLines->ItemHeight(), 14);

    EXPECT_FALSE(form->TimerTick->Enabled());
    EXPECT_EQ(form->TimerTick->Interval(), 200u);
    // A timer has no place on the screen, so its Left from the description is kept as a design
    // position. The gauge's Top is treated the same way.
    EXPECT_EQ(form->TimerTick->DesignLeft(), 464);
    // The slot is asserted before it is called, since calling an empty event would not report a
    // plain test failure.
    ASSERT_TRUE(form->TimerTick->OnTimer);
    form->TimerTick->OnTimer(form->TimerTick);

    EXPECT_TRUE(form->Gauge->kinds.empty());
    EXPECT_EQ(form->Gauge->mode, "gmFast");
    EXPECT_EQ(form->Gauge->DesignTop(), 120);
    EXPECT_TRUE(form->Gauge->loaded);
    ASSERT_TRUE(form->Gauge->OnFull);
    form->Gauge->OnFull(form->Gauge);

    ASSERT_TRUE(form->OnCreate);
    ASSERT_TRUE(form->OnShow);
    EXPECT_FALSE(form->OnDestroy);
    // The log holds only the three events the test fired itself. OnCreate and OnShow are attached
    // by now, but reading a description does not run them, otherwise "create" or "show" would
    // stand here too.
    EXPECT_EQ(form->log, (std::vector<std::string>{"click ButtonGo", "tick", "full"}));
}

// Of the six components only the label, the button, the list box and Unlisted are controls. The
// timer and the gauge cause no widgetset call, which leaves four CreateControl calls after the one
// for the form, in the order of the description.
TEST_F(FormReader, WidgetSetMakesTheFormThenItsControlsInCreationOrder) {
    Read(GoodDescription);
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"CreateForm FormTest", "CreateControl LabelTop",
                                        "CreateControl ButtonGo", "CreateControl ListBoxLines",
                                        "CreateControl Unlisted"}));
    EXPECT_EQ(form->Controls().size(), 4u);
    EXPECT_NE(form->Handle(), nullptr);
}

// The switch comes after the controls exist, so it shows that a later change of the form's font is
// passed on: Tahoma with height -13 becomes Desktop Sans, and the button reports -12.
TEST_F(FormReader, DesktopFontReachesTheControls) {
    Read(GoodDescription);
    form->SetDesktopFont(true);
    EXPECT_TRUE(form->DesktopFont());
    EXPECT_EQ(form->Font().Name, "Desktop Sans");
    EXPECT_EQ(form->LabelTop->Font().Name, "Desktop Sans");
    EXPECT_EQ(form->ButtonGo->Font().Height, -12);
}

struct Faulty {
    const char* what;
    std::string description;
    // Looked up as a substring of the message. Three rows hold a phrase instead of a line: the
    // missing end, the duplicate name and the field without its object.
    const char* lineMark; // the message names this line
};

// GoogleTest prints parameters through this operator, so a failing case is reported by its short
// label and not by its whole description.
std::ostream& operator<<(std::ostream& out, const Faulty& faulty) {
    return out << faulty.what;
}

// Changes only the first occurrence and returns the text as it was when there is none. A row whose
// search text no longer matches would therefore read the good description and fail with
// "accepted".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

class FaultyDescription : public FormReader, public testing::WithParamInterface<Faulty> {};

TEST_P(FaultyDescription, ThrowsNamingTheLine) {
    try {
        Read(GetParam().description);
        // Reached only when reading did not throw. FAIL returns from the test, so the handler
        // below sees exceptions from Read alone.
        FAIL() << "accepted";
    } catch (const vcl::Exception& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().lineMark), std::string::npos)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyDescription,
    testing::Values(
        Faulty{"unknown property",
               Replace(GoodDescription, "    ItemHeight = 14", "    ItemHieght = 14"), "line 43"},
        Faulty{"unknown form property",
               Replace(GoodDescription, "  Scaled = False", "  Scaled2 = False"), "line 18"},
        Faulty{"unknown class", Replace(GoodDescription, "Gauge: TGauge", "Gauge: TGaugeX"),
               "line 53"},
        Faulty{"unknown handler", Replace(GoodDescription, "OnClick = GoClick", "OnClick = GoClik"),
               "line 38"},
        Faulty{"unknown enumeration value", Replace(GoodDescription, "bsDialog", "bsDialogue"),
               "line 5"},
        Faulty{"value of the wrong kind",
               Replace(GoodDescription, "    Width = 73", "    Width = 'x'"), "line 33"},
        Faulty{"missing equals sign", Replace(GoodDescription, "  Left = 215", "  Left 215"),
               "line 2"},
        Faulty{"unclosed string", Replace(GoodDescription, "'Run'", "'Run"), "line 35"},
        Faulty{"missing end",
               Replace(GoodDescription, "    Caption = ''\n  end\n", "    Caption = ''\n"),
               "has no 'end'"},
        Faulty{"duplicate name", Replace(GoodDescription, "Unlisted: TLabel", "LabelTop: TLabel"),
               "a second component named LabelTop"},
        Faulty{"registered field without its object",
               Replace(GoodDescription, "object Gauge: TGauge", "object Gauge2: TGauge"),
               "no object named Gauge"},
        Faulty{"text after the end", std::string(GoodDescription) + "object", "line 64"}));

// A component of another class than its field is refused, naming the
// component and both classes, before a handler runs or a handle is made.
struct Mistyped {
    // The text up to the colon also selects which object line MistypedDescription replaces, so it
    // must be the name of an object in GoodDescription.
    const char* declared; // the object line as the description gives it
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const Mistyped& mistyped) {
    return out << mistyped.declared;
}

class MistypedField : public FormReader, public testing::WithParamInterface<Mistyped> {};

// Swaps one object line for the declared one. For "LabelTop: TButton" the name is "LabelTop", the
// search finds "object LabelTop: ", and everything up to the line break is replaced. Indentation
// and line breaks stay, so the line numbers still hold. A name that is not in the description
// leaves the position at npos, and replace then throws std::out_of_range.
std::string MistypedDescription(const Mistyped& mistyped) {
    const std::string name =
        std::string(mistyped.declared).substr(0, std::string(mistyped.declared).find(':'));
    std::string description = GoodDescription;
    const auto at = description.find("object " + name + ": ");
    const auto end = description.find('\n', at);
    return description.replace(at, end - at, std::string("object ") + mistyped.declared);
}

TEST_P(MistypedField, IsRefusedNamingTheComponentAndBothClasses) {
    const std::string description = MistypedDescription(GetParam());
    // Guards against a row that declares the class the object already has, which would test
    // nothing.
    ASSERT_NE(description, GoodDescription);
    try {
        Read(description);
        FAIL() << "accepted";
    } catch (const vcl::Exception& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(form->log.empty());
    EXPECT_TRUE(recorder->calls.empty());
}

// The expected line is that of the object itself, not that of a property further down which the
// wrong class might not know. The rows cover controls swapped for each other, a control in place
// of a timer, and the program's own class on either side.
INSTANTIATE_TEST_SUITE_P(
    Fields, MistypedField,
    testing::Values(
        Mistyped{"LabelTop: TButton", "line 23: LabelTop is a TButton, but its field is a TLabel"},
        Mistyped{"ButtonGo: TLabel", "line 30: ButtonGo is a TLabel, but its field is a TButton"},
        Mistyped{"TimerTick: TListBox",
                 "line 46: TimerTick is a TListBox, but its field is a TTimer"},
        Mistyped{"Gauge: TTimer", "line 53: Gauge is a TTimer, but its field is a TGauge"},
        Mistyped{"ListBoxLines: TGauge",
                 "line 40: ListBoxLines is a TGauge, but its field is a TListBox"}));

// A form with fields of base classes, which any component derived from them fits.
class TBaseFieldForm : public vcl::TForm {
  public:
    // The registered names differ from the member names on purpose of the lookup: "LabelTop" fills
    // Control. The pointer types set what is accepted, any TControl for the first and any
    // TComponent for the second.
    explicit TBaseFieldForm(vcl::TComponent* owner) : vcl::TForm(owner) {
        RegisterField("LabelTop", Control);
        RegisterField("TimerTick", Component);
    }
    vcl::TControl* Control = nullptr;
    vcl::TComponent* Component = nullptr;
};

// The casts prove that the objects keep their declared classes, TLabel and TTimer, behind the base
// pointers. The description calls the form a TForm although it is a TBaseFieldForm, and that is
// accepted.
TEST_F(FormReader, AFieldOfABaseClassTakesADerivedComponent) {
    auto* baseForm = new TBaseFieldForm(vcl::Application);
    baseForm->ReadDescription(R"(object FormBase: TForm
  object LabelTop: TLabel
  end
  object TimerTick: TTimer
  end
end
)");
    ASSERT_NE(baseForm->Control, nullptr);
    EXPECT_EQ(baseForm->Control->Name(), "LabelTop");
    EXPECT_NE(dynamic_cast<vcl::TLabel*>(baseForm->Control), nullptr);
    ASSERT_NE(baseForm->Component, nullptr);
    EXPECT_NE(dynamic_cast<vcl::TTimer*>(baseForm->Component), nullptr);
}

// The handlers a form of the application would run, kept outside the form,
// which does not outlive the failed creation.
std::vector<std::string> ApplicationFormLog;

class TLoggingForm : public TTestForm {
  public:
    // Here the description is read inside the constructor, so a refusal leaves the constructor by
    // exception and no form comes into being. LoggedCreate is registered first because the changed
    // description refers to it, and its lambda captures nothing, so it does not depend on the
    // form.
    explicit TLoggingForm(vcl::TComponent* owner) : TTestForm(owner) {
        RegisterHandler("LoggedCreate",
                        [](vcl::TObject*) { ApplicationFormLog.push_back("create"); });
        ReadDescription(Replace(Description, "OnCreate = FormCreate", "OnCreate = LoggedCreate"));
    }
    // CreateForm is given only the pointer to fill, so the text reaches the constructor through
    // this static member. It has to be set before each CreateForm call.
    static std::string Description;
};
std::string TLoggingForm::Description;

TEST_F(FormReader, AnApplicationFormWithAMistypedFieldRunsNoHandlerAndEndsTheApplication) {
    ApplicationFormLog.clear();
    // Only the declared part is used to build the description; the message part is not read.
    TLoggingForm::Description = MistypedDescription({"Gauge: TTimer", ""});
    TLoggingForm* created = nullptr;
    // The exception does not reach the test. The application turns it into one error box and a
    // quit message, and leaves the pointer null and the main form unset.
    vcl::Application->CreateForm(created);
    EXPECT_EQ(created, nullptr);
    EXPECT_EQ(vcl::Application->MainForm(), nullptr);
    EXPECT_TRUE(ApplicationFormLog.empty());
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_NE(recorder->calls[0].find("ErrorBox "), std::string::npos) << recorder->calls[0];
    EXPECT_NE(recorder->calls[0].find("Gauge is a TTimer, but its field is a TGauge"),
              std::string::npos)
        << recorder->calls[0];
    MSG msg;
    // PeekMessage is used because it returns true for a quit message too, while GetMessage would
    // return false for it. Removing it also leaves no quit pending for the second half of the
    // test.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));

    // The same form from the good description runs its OnCreate.
    TLoggingForm::Description = GoodDescription;
    vcl::Application->CreateForm(created);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(ApplicationFormLog, std::vector<std::string>{"create"});
}

} // namespace
