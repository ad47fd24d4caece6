// Forms and the application: activation order around modal dialogs, ShowModal with a
// scripted user, default and cancel keys, closing, message boxes through the scripted hook,
// the exception box, message processing, the active control named in a form description;
// the pointer over modal windows, and the activation around them: a form of the program
// (a modal form, a message dialog) gives activation back once when it closes, with and without
// the desktop's own activation of the window, while the system's boxes and file dialogs leave
// the active form as it is.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "ControlsQt.h"
#include "Dialogs.hpp"
#include "FormDesc.hpp"
#include "Forms.hpp"
#include "TypInfo.hpp"
#include "commdlg.h"
#include "scripted.h"

namespace {

namespace sc = win32::scripted;

// A button-like control: answers Enter when it is the default, Escape when it is the
// cancel button, and closes its modal form with its result.
class TKeyButton : public TCustomControl {
  CLASS_INFO(TKeyButton, TCustomControl)

 public:
  explicit TKeyButton(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
  bool Default = false, Cancel = false;
  TModalResult Result = mrNone;
  void Click() override {
    TCustomControl::Click();
    if (Result != mrNone)
      if (TCustomForm* f = GetParentForm()) f->SetModalResult(Result);
  }

 protected:
  bool DialogKey(WORD Key, TShiftState) override {
    if ((Key == VK_RETURN && Default) || (Key == VK_ESCAPE && Cancel)) {
      Click();
      return true;
    }
    return false;
  }
};
PUBLISHED(TKeyButton) {}

struct Fixture : ::testing::Test {
  std::vector<std::string> failures;
  void SetUp() override {
    sc::SetUnexpectedHandler([this](const std::string& m) { failures.push_back(m); });
  }
  void TearDown() override { sc::SetUnexpectedHandler(nullptr); }
};

TForm* NewForm(const char* name, std::vector<std::string>* log) {
  auto* f = new TForm(nullptr);
  f->SetName(name);
  f->SetBounds(0, 0, 200, 150);
  std::string n = name;
  f->OnActivate = [log, n](TObject*) { log->push_back("activate " + n); };
  f->OnDeactivate = [log, n](TObject*) { log->push_back("deactivate " + n); };
  f->OnShow = [log, n](TObject*) { log->push_back("show " + n); };
  f->OnClose = [log, n](TObject*, TCloseAction&) { log->push_back("close " + n); };
  return f;
}

TEST_F(Fixture, OnActivateFiresAgainWhenAModalDialogCloses) {
  std::vector<std::string> log;
  TForm* main = NewForm("Main", &log);
  TForm* dlg = NewForm("Dlg", &log);
  main->Show();
  sc::Session s;
  sc::Push(sc::Form([&](void* form) {
    EXPECT_EQ(form, dlg);
    EXPECT_TRUE(dlg->Active());
    EXPECT_TRUE(dlg->Modal());
    dlg->SetModalResult(mrOk);
  }));
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_TRUE(main->Active());
  EXPECT_FALSE(dlg->Visible);
  EXPECT_EQ(log, (std::vector<std::string>{"show Main", "activate Main", "show Dlg", "deactivate Main", "activate Dlg",
                                           "close Dlg", "deactivate Dlg", "activate Main"}));
  EXPECT_TRUE(failures.empty());
  delete dlg;
  main->Hide();
  delete main;
}

TEST_F(Fixture, ShowModalResultsFromButtonsKeysAndTheScript) {
  struct Case {
    const char* name;
    std::function<void(TForm*, TKeyButton* ok, TKeyButton* cancel)> act;
    int scripted;  // result the script gives when the callback leaves the form open
    TModalResult expect;
  };
  std::vector<Case> cases = {
      {"code sets the result", [](TForm* f, TKeyButton*, TKeyButton*) { f->SetModalResult(mrRetry); }, 0, mrRetry},
      {"button click", [](TForm*, TKeyButton* ok, TKeyButton*) { ok->Click(); }, 0, mrOk},
      {"Enter clicks the default button",
       [](TForm* f, TKeyButton*, TKeyButton*) { PostMessageA(f->Handle(), WM_KEYDOWN, VK_RETURN, 1); Application->ProcessMessages(); },
       0, mrOk},
      {"Escape clicks the cancel button",
       [](TForm* f, TKeyButton*, TKeyButton*) { f->Perform(WM_KEYDOWN, VK_ESCAPE, 1); }, 0, mrCancel},
      {"Close cancels", [](TForm* f, TKeyButton*, TKeyButton*) { f->Close(); }, 0, mrCancel},
      {"left open: the script's result", [](TForm*, TKeyButton*, TKeyButton*) {}, mrYes, mrYes},
  };
  for (const Case& c : cases) {
    TForm f(nullptr);
    f.SetBounds(0, 0, 200, 100);
    auto* ok = new TKeyButton(&f);
    ok->Default = true;
    ok->Result = mrOk;
    ok->SetBounds(10, 10, 50, 20);
    ok->SetParent(&f);
    auto* cancel = new TKeyButton(&f);
    cancel->Cancel = true;
    cancel->Result = mrCancel;
    cancel->SetBounds(70, 10, 50, 20);
    cancel->SetParent(&f);
    sc::Session s;
    sc::Push(sc::Form([&](void*) { c.act(&f, ok, cancel); }, c.scripted));
    EXPECT_EQ(f.ShowModal(), c.expect) << c.name;
    EXPECT_FALSE(f.Visible) << c.name;
  }
  EXPECT_TRUE(failures.empty());
}

TEST_F(Fixture, CloseActionDecidesWhatHappens) {
  std::vector<std::string> log;
  struct Case {
    TCloseAction action;
    bool visibleAfter;
  };
  for (Case c : {Case{caNone, true}, Case{caHide, false}}) {
    TForm* f = NewForm("F", &log);
    f->OnClose = [c](TObject*, TCloseAction& a) { a = c.action; };
    f->Show();
    f->Close();
    EXPECT_EQ(f->Visible, c.visibleAfter) << c.action;
    f->Hide();
    delete f;
  }
  // A modal form kept open by OnCloseQuery stays up until the query allows it.
  TForm f(nullptr);
  int asked = 0;
  f.OnCloseQuery = [&](TObject*, bool& can) { can = ++asked > 1; };
  sc::Session s;
  sc::Push(sc::Form([&](void*) {
    f.SetModalResult(mrOk);
    QTimer::singleShot(0, [&] { f.SetModalResult(mrAbort); });
  }));
  EXPECT_EQ(f.ShowModal(), mrAbort);
  EXPECT_EQ(asked, 2);
}

TEST_F(Fixture, MessageBoxTakesTheScriptedAnswerAndLogsCaptionAndText) {
  struct Case {
    int flags;
    int answer;
    int expect;
  };
  std::vector<Case> cases = {
      {MB_OK, IDOK, IDOK},
      {MB_YESNO | MB_ICONQUESTION, IDNO, IDNO},
      {MB_RETRYCANCEL | MB_ICONERROR, IDRETRY, IDRETRY},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL, IDCANCEL},
      {MB_OKCANCEL, IDYES, IDCANCEL},  // not a button of the box: a fault, box cancelled
  };
  for (const Case& c : cases) {
    sc::Session s;
    sc::Push(sc::Button(sc::Kind::MessageBox, c.answer));
    EXPECT_EQ(Application->MessageBox("Read Product Failed\nWould you like to retry?", "Error", c.flags), c.expect);
    auto log = sc::Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].caption, "Error");
    EXPECT_EQ(log[0].text, "Read Product Failed\nWould you like to retry?");
  }
  EXPECT_EQ(failures.size(), 1u);
}

TEST_F(Fixture, AnUnexpectedBoxFailsWithItsText) {
  sc::Session s;
  EXPECT_EQ(Application->MessageBox("Backup of Log Failed", "Error", MB_OK), IDOK);
  sc::Push(sc::Button(sc::Kind::MessageBox, IDYES));
  // A modal form while a box answer waits: reported, not shown.
  TForm f(nullptr);
  EXPECT_EQ(f.ShowModal(), mrCancel);
  sc::Take(sc::Kind::MessageBox, "", "");  // use up the queued answer
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_NE(failures[0].find("Backup of Log Failed"), std::string::npos);
}

TEST_F(Fixture, ExceptionBoxShowsTheMessageUnderTheTitleWithAFullStop) {
  Application->SetTitle("Kelo Interface");
  struct Case {
    const char* message;
    const char* shown;
  };
  std::vector<Case> cases = {
      {"'abc' is not a valid integer value", "'abc' is not a valid integer value."},
      {"Done.", "Done."},
      {"Really!", "Really!"},
  };
  for (const Case& c : cases) {
    sc::Session s;
    sc::Push(sc::Button(sc::Kind::ExceptionBox, IDOK));
    try {
      throw EConvertError(c.message);
    } catch (...) {
      Application->HandleException(nullptr);
    }
    auto log = sc::Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].caption, "Kelo Interface");
    EXPECT_EQ(log[0].text, c.shown);
  }
  EXPECT_TRUE(failures.empty());
}

TEST_F(Fixture, ProcessMessagesRunsDueTimersAndPostedMessages) {
  int fired = 0;
  QTimer t;
  t.setSingleShot(true);
  t.setInterval(0);
  QObject::connect(&t, &QTimer::timeout, [&] { ++fired; });
  t.start();
  TForm f(nullptr);
  std::vector<WORD> keys;
  f.OnKeyDown = [&](TObject*, WORD& k, TShiftState) { keys.push_back(k); };
  PostMessageA(f.Handle(), WM_KEYDOWN, 'A', 1);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(keys.empty());  // posted, not sent
  Application->ProcessMessages();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(keys, std::vector<WORD>{'A'});
}

TEST_F(Fixture, MainFormRegistersItsClassAndEndsTheApplicationWhenClosed) {
  TForm* f = new TForm(nullptr);
  f->SetText("Main");
  HWND h = f->Handle();
  EXPECT_EQ(FindWindowA("TForm", nullptr), h);
  // Restore posted by a second start.
  f->Show();
  f->SetWindowState(wsMinimized);
  PostMessageA(h, WM_SYSCOMMAND, SC_RESTORE, 0);
  Application->ProcessMessages();
  EXPECT_EQ(f->WindowState, wsNormal);
  delete f;
  EXPECT_EQ(FindWindowA("TForm", nullptr), nullptr);
}

TEST_F(Fixture, PositionCentresOnTheOwnerForm) {
  TForm owner(nullptr);
  owner.SetBounds(100, 50, 400, 300);
  TForm* dlg = new TForm(&owner);
  dlg->SetBounds(0, 0, 200, 100);
  dlg->SetPosition(poOwnerFormCenter);
  dlg->SetBorderStyle(bsDialog);
  sc::Session s;
  sc::Push(sc::Form([&](void*) {}, mrOk));
  dlg->ShowModal();
  // The client area kept its size when the frame changed; the whole window is centred.
  EXPECT_EQ(dlg->Left, 100 + (400 - dlg->Width) / 2);
  EXPECT_EQ(dlg->Top, 50 + (300 - dlg->Height) / 2);
  EXPECT_EQ(dlg->ClientWidth(), 192);
}

// A form of three focusable buttons whose description names its active control.
class TFocusForm : public TForm {
  CLASS_INFO(TFocusForm, TForm)

 public:
  TFocusForm(TComponent* AOwner, const std::string& activeControl) : TForm(AOwner) {
    RegisterClass(TKeyButton::StaticClass());
    std::string line = activeControl.empty() ? "" : "  ActiveControl = " + activeControl + "\n";
    text_ = "object FocusForm: TFocusForm\n  ClientWidth = 200\n  ClientHeight = 100\n" + line;
    for (const char* n : {"b1", "b2", "b3"})
      text_ += std::string("  object ") + n + ": TKeyButton\n    Width = 40\n    Height = 20\n  end\n";
    text_ += "end\n";
    InitInheritedComponent(text_.c_str());
  }

 private:
  std::string text_;
};
PUBLISHED(TFocusForm) {}

TEST_F(Fixture, ActiveControlFromTheDescriptionTakesTheFocusWhenShown) {
  struct Case {
    std::string named;    // ActiveControl in the description ("": none)
    std::string focused;  // control focused once shown
  };
  for (const Case& c : {Case{"b2", "b2"}, Case{"B3", "b3"}, Case{"", "b1"}}) {
    TFocusForm f(nullptr, c.named);
    EXPECT_EQ(f.ActiveControl ? f.ActiveControl->Name.str() : "", c.named.empty() ? "" : c.focused) << c.named;
    f.Show();
    ASSERT_NE(f.FocusedControl(), nullptr) << c.named;
    EXPECT_EQ(f.FocusedControl()->Name.str(), c.focused) << c.named;
    std::string text = WriteForm(&f).str();
    EXPECT_NE(text.find("ActiveControl = " + c.focused), std::string::npos) << text;
    f.Hide();
  }
  // A name that is no control of the form is a reading error.
  for (const char* bad : {"Nobody", "FocusForm"}) {
    try {
      TFocusForm f(nullptr, bad);
      ADD_FAILURE() << bad << " was taken";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message.str().rfind("Line 4: ", 0), 0u) << e.Message.str();
    }
  }
  EXPECT_TRUE(failures.empty());
}

// ---- Modal windows: the pointer over them, the activation after them ----

// One kind of modal window, opened with a scripted answer whose During runs while it is up.
// A form of the program takes activation while it is up; the system's windows do not.
struct ModalKind {
  const char* name;
  bool formOfProgram;
  std::function<void(std::function<void()> during)> open;
};

std::vector<ModalKind> ModalKinds(bool fileDialogs) {
  std::vector<ModalKind> kinds = {
      {"modal form", true,
       [](std::function<void()> during) {
         TForm dlg(nullptr);
         dlg.SetBounds(0, 0, 120, 80);
         sc::Push(sc::Form([during](void*) { during(); }, mrOk));
         EXPECT_EQ(dlg.ShowModal(), mrOk);
       }},
      {"message box", false,
       [](std::function<void()> during) {
         sc::Answer a = sc::Button(sc::Kind::MessageBox, IDRETRY);
         a.onShow = [during](void*) { during(); };
         sc::Push(a);
         EXPECT_EQ(Application->MessageBox("Clock Synchronisation Failed", "Error", MB_RETRYCANCEL | MB_ICONERROR),
                   IDRETRY);
       }},
      {"exception box", false,
       [](std::function<void()> during) {
         sc::Answer a = sc::Button(sc::Kind::ExceptionBox, IDOK);
         a.onShow = [during](void*) { during(); };
         sc::Push(a);
         EConvertError e("'abc' is not a valid integer value");
         Application->ShowException(&e);
       }},
      {"message dialog", true,
       [](std::function<void()> during) {
         sc::Answer a = sc::Button(sc::Kind::MessageDlg, mrOk);
         a.onShow = [during](void*) { during(); };
         sc::Push(a);
         EXPECT_EQ(MessageDlg("Load all products?", mtConfirmation, mbOKCancel, 0), mrOk);
       }},
      {"ShowMessage", true,
       [](std::function<void()> during) {
         sc::Answer a = sc::Button(sc::Kind::ShowMessage, mrOk);
         a.onShow = [during](void*) { during(); };
         sc::Push(a);
         ShowMessage("All slots are in use");
       }},
  };
  if (!fileDialogs) return kinds;
  for (bool save : {false, true}) {
    kinds.push_back({save ? "save dialog" : "open dialog", false, [save](std::function<void()> during) {
                       const std::string dir = std::filesystem::temp_directory_path().string();
                       sc::Answer a = sc::File(save ? sc::Kind::SaveFile : sc::Kind::OpenFile, dir + "/products.bak");
                       a.onShow = [during](void*) { during(); };
                       sc::Push(a);
                       char name[260] = "";
                       OPENFILENAMEA ofn{};
                       ofn.lStructSize = sizeof ofn;
                       ofn.lpstrFile = name;
                       ofn.nMaxFile = sizeof name;
                       EXPECT_TRUE(save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn));
                     }});
  }
  return kinds;
}

// What the pointer shows: the desktop's override cursor, none meaning each window's own.
Qt::CursorShape OverrideShape() {
  const QCursor* c = QGuiApplication::overrideCursor();
  return c ? c->shape() : Qt::ArrowCursor;
}

// A modal window shows the default pointer while it is up, whatever the screen cursor was
// (the hourglass of a long read, the pointer a drag hid), and gives the screen cursor back
// when it closes; a cursor the program set meanwhile stays.
TEST_F(Fixture, ModalWindowsShowTheDefaultPointerAndGiveTheScreenCursorBack) {
  vclqt::EnsureQApplication();
  struct Before {
    TCursor cursor;
    Qt::CursorShape shape;
  };
  const Before befores[] = {{crHourGlass, Qt::WaitCursor}, {crNone, Qt::BlankCursor}};
  for (const ModalKind& kind : ModalKinds(true)) {
    for (const Before& b : befores) {
      SCOPED_TRACE(std::string(kind.name) + " over cursor " + std::to_string(b.cursor));
      sc::Session s;
      Screen->Cursor = b.cursor;
      TCursor during = b.cursor;
      const QCursor* overrideDuring = nullptr;
      kind.open([&] {
        during = Screen->Cursor;
        overrideDuring = QGuiApplication::overrideCursor();
      });
      EXPECT_EQ(during, crDefault);
      EXPECT_EQ(overrideDuring, nullptr);
      EXPECT_EQ(TCursor(Screen->Cursor), b.cursor);
      EXPECT_EQ(OverrideShape(), b.shape);

      // A reading timer's exchange inside the modal loop sets its own cursors: its last one stays.
      kind.open([] {
        Screen->Cursor = crHourGlass;
        Screen->Cursor = crDefault;
      });
      EXPECT_EQ(TCursor(Screen->Cursor), crDefault);
      EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
  }
  Screen->Cursor = crDefault;
  EXPECT_TRUE(failures.empty()) << failures.front();
}

// The form a modal form or message dialog stood in front of is deactivated while it is up
// and activated once when it closes, whether the desktop then activates its window too,
// before that already did so while the dialog was up, or does nothing. The application's
// message box, the exception box and the file dialogs are the system's: the form stays
// active through them and fires nothing, whatever the desktop does.
TEST_F(Fixture, ClosingAFormOfTheProgramActivatesTheFormBehindItOnceAndASystemBoxNothing) {
  enum Desktop { kNothing, kAfter, kDuringAndAfter };
  int activations = 0, deactivations = 0;
  TForm main(nullptr);
  main.SetBounds(0, 0, 200, 150);
  main.OnActivate = [&](TObject*) { ++activations; };
  main.OnDeactivate = [&](TObject*) { ++deactivations; };
  main.Show();
  QWidget* window = vclqt::WidgetOf(&main);
  // What the desktop's activation of the window comes to in Qt.
  auto desktopActivates = [window] {
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(window);
  };
  for (const ModalKind& kind : ModalKinds(true)) {
    for (Desktop desktop : {kNothing, kAfter, kDuringAndAfter}) {
      SCOPED_TRACE(std::string(kind.name) + ", desktop case " + std::to_string(desktop));
      ASSERT_TRUE(main.Active());
      activations = deactivations = 0;
      bool activeDuring = !kind.formOfProgram;
      int activationsDuring = -1;
      sc::Session s;
      kind.open([&] {
        if (desktop == kDuringAndAfter) desktopActivates();
        activeDuring = main.Active();
        activationsDuring = activations;
      });
      const int once = kind.formOfProgram ? 1 : 0;
      EXPECT_EQ(activeDuring, !kind.formOfProgram);
      EXPECT_EQ(activationsDuring, 0);
      EXPECT_EQ(deactivations, once);
      EXPECT_EQ(activations, once);
      EXPECT_TRUE(main.Active());
      if (desktop != kNothing) desktopActivates();
      Application->ProcessMessages();
      EXPECT_EQ(activations, once);
      EXPECT_EQ(deactivations, once);
    }
  }
  main.Hide();
  EXPECT_TRUE(failures.empty()) << failures.front();
}

// A system box keeps the forms behind it from becoming active while it is up, as a modal
// form does: a late activation of another window of the program activates nothing.
TEST_F(Fixture, NoFormBecomesActiveBehindASystemBox) {
  std::vector<std::string> log;
  TForm* main = NewForm("Main", &log);
  TForm* other = NewForm("Other", &log);
  other->Show();
  main->Show();  // shown last, so active
  ASSERT_TRUE(main->Active());
  log.clear();
  sc::Session s;
  sc::Answer a = sc::Button(sc::Kind::MessageBox, IDOK);
  a.onShow = [&](void*) {
    QApplication::setActiveWindow(vclqt::WidgetOf(other));
    Application->ProcessMessages();
  };
  sc::Push(a);
  Application->MessageBox("Backup of Log Failed", "Backup", MB_OK | MB_ICONERROR);
  EXPECT_TRUE(main->Active());
  EXPECT_TRUE(log.empty()) << log.front();
  EXPECT_TRUE(failures.empty()) << failures.front();
  other->Hide();
  main->Hide();
  delete other;
  delete main;
}

TEST(FormsDefaults, TitleIsTheProgramNameInLowerCaseAfterItsFirstLetter) {
  TApplication app(nullptr);
  // The test program is t_platform_vcl_Forms_test.
  EXPECT_EQ(app.Title, "t_platform_vcl_forms_test");
}

}  // namespace
