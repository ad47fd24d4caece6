// Actions: linked buttons, check boxes and menu items show the action's caption and
// follow its enabled, checked and visible state; clicking them runs it; an action list
// answers its shortcuts; links survive the action's destruction.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <string>
#include <vector>

#include "ActnList.hpp"
#include "ControlsQt.h"
#include "FormDesc.hpp"
#include "Forms.hpp"
#include "Menus.hpp"
#include "StdCtrls.hpp"
#include "TypInfo.hpp"

namespace {

std::vector<std::string> gLog;

// What a linked client shows, whatever kind of client it is.
struct Client {
  const char* kind;
  std::function<AnsiString()> caption;
  std::function<bool()> enabled;
  std::function<bool()> visible;
  std::function<bool()> checked;  // null: the client shows no check
  std::function<void()> click;
};

TEST(Action, LinkedClientsFollowTheAction) {
  TForm f(nullptr);
  f.SetBounds(0, 0, 200, 100);
  TActionList list(&f);
  auto* a = new TAction(&f);
  a->SetActionList(&list);
  a->SetCaption("Scan for Devices");
  a->OnExecute = [](TObject*) { gLog.push_back("execute"); };
  auto* button = new TButton(&f);
  button->SetParent(&f);
  auto* check = new TCheckBox(&f);
  check->SetParent(&f);
  TPopupMenu menu(&f);
  auto* item = new TMenuItem(&f);
  menu.Items->Add(item);

  button->SetAction(a);
  check->SetAction(a);
  item->SetAction(a);
  const std::vector<Client> clients = {
      {"button", [&] { return button->GetCaption(); }, [&] { return button->Enabled; }, [&] { return button->Visible; },
       nullptr, [&] { button->Click(); }},
      {"check box", [&] { return check->GetCaption(); }, [&] { return check->Enabled; }, [&] { return check->Visible; },
       [&] { return check->GetChecked(); }, [&] { check->Toggle(); }},
      {"menu item", [&] { return item->GetCaption(); }, [&] { return item->GetEnabled(); },
       [&] { return item->GetVisible(); }, [&] { return item->GetChecked(); }, [&] { item->Click(); }},
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* caption;
    bool enabled, visible, checked;
  };
  const Step steps[] = {
      {"linked", [] {}, "Scan for Devices", true, true, false},
      {"caption", [&] { a->SetCaption("Stop Searching"); }, "Stop Searching", true, true, false},
      {"disabled", [&] { a->SetEnabled(false); }, "Stop Searching", false, true, false},
      {"checked", [&] { a->SetChecked(true); }, "Stop Searching", false, true, true},
      {"hidden", [&] { a->SetVisible(false); }, "Stop Searching", false, false, true},
      {"back", [&] { a->SetEnabled(true); a->SetVisible(true); a->SetChecked(false); }, "Stop Searching", true, true,
       false},
  };
  gLog.clear();
  for (const Step& s : steps) {
    s.change();
    for (const Client& c : clients) {
      EXPECT_EQ(c.caption(), s.caption) << s.what << " / " << c.kind;
      EXPECT_EQ(c.enabled(), s.enabled) << s.what << " / " << c.kind;
      EXPECT_EQ(c.visible(), s.visible) << s.what << " / " << c.kind;
      if (c.checked) {
        EXPECT_EQ(c.checked(), s.checked) << s.what << " / " << c.kind;
      }
    }
  }
  // The action pushing its check into a check box is not a click.
  EXPECT_TRUE(gLog.empty());

  // Clicking any client runs the action once.
  for (const Client& c : clients) {
    gLog.clear();
    c.click();
    EXPECT_EQ(gLog, std::vector<std::string>{"execute"}) << c.kind;
  }
  // A disabled action runs for nobody.
  a->SetEnabled(false);
  gLog.clear();
  EXPECT_FALSE(a->Execute());
  item->SetEnabled(true);  // even when the client itself is enabled
  item->Click();
  button->Click();
  EXPECT_TRUE(gLog.empty());
  // A client's own OnClick replaces the action.
  a->SetEnabled(true);
  button->OnClick = [](TObject*) { gLog.push_back("own click"); };
  gLog.clear();
  button->Click();
  EXPECT_EQ(gLog, std::vector<std::string>{"own click"});
  // The action goes first: the clients forget it and keep what they show.
  delete a;
  EXPECT_EQ(button->GetAction(), nullptr);
  EXPECT_EQ(check->GetAction(), nullptr);
  EXPECT_EQ(item->GetAction(), nullptr);
  EXPECT_EQ(list.GetActionCount(), 0);
  EXPECT_EQ(item->GetCaption(), "Stop Searching");
  item->Click();
}

TEST(Action, UpdateRunsBeforeExecuteAndAutoCheckFlips) {
  TAction a(nullptr);
  std::vector<std::string> log;
  a.OnUpdate = [&](TObject*) { log.push_back("update"); };
  a.OnExecute = [&](TObject*) { log.push_back(a.GetChecked() ? "execute checked" : "execute"); };
  EXPECT_TRUE(a.Execute());
  a.SetAutoCheck(true);
  EXPECT_TRUE(a.Execute());
  EXPECT_EQ(log, (std::vector<std::string>{"update", "execute", "update", "execute checked"}));
  // The update handler may disable the action just before it would run.
  a.OnUpdate = [&](TObject*) { a.SetEnabled(false); };
  log.clear();
  EXPECT_FALSE(a.Execute());
  EXPECT_TRUE(log.empty());
}

// A form whose actions and controls come from its description.
class TActionForm : public TForm {
  CLASS_INFO(TActionForm, TForm)

 public:
  explicit TActionForm(TComponent* AOwner) : TForm(AOwner) {}
  TActionList* ActionList1 = nullptr;
  TAction* search_devices = nullptr;
  TAction* device_show_all = nullptr;
  TButton* bSearch = nullptr;
  TCheckBox* cbShowSkipped = nullptr;
  void search_devicesExecute(TObject*) { gLog.push_back("search"); }
  // Inverts the action's check, as the program's show-all command does.
  void device_show_allExecute(TObject*) {
    device_show_all->SetChecked(!device_show_all->GetChecked());
    gLog.push_back(device_show_all->GetChecked() ? "show all" : "show enabled");
  }
};
PUBLISHED(TActionForm) {
  published.Field("ActionList1", &TActionForm::ActionList1)
      .Field("search_devices", &TActionForm::search_devices)
      .Field("device_show_all", &TActionForm::device_show_all)
      .Field("bSearch", &TActionForm::bSearch)
      .Field("cbShowSkipped", &TActionForm::cbShowSkipped)
      .Method("search_devicesExecute", &TActionForm::search_devicesExecute)
      .Method("device_show_allExecute", &TActionForm::device_show_allExecute);
}

// The button comes before the action list: the reference is resolved after reading.
const char* kActionForm = R"(object ActionForm: TActionForm
  ClientWidth = 300
  ClientHeight = 100
  object bSearch: TButton
    Left = 8
    Top = 8
    Width = 125
    Height = 25
    Action = search_devices
    TabOrder = 0
  end
  object cbShowSkipped: TCheckBox
    Left = 8
    Top = 40
    Width = 125
    Height = 17
    Action = device_show_all
    TabOrder = 1
  end
  object ActionList1: TActionList
    object search_devices: TAction
      Caption = 'Scan for Devices'
      ShortCut = 16467
      OnExecute = search_devicesExecute
    end
    object device_show_all: TAction
      Caption = 'Show All Products'
      OnExecute = device_show_allExecute
    end
  end
end
)";

TEST(Action, DescribedFormLinksControlsAndAnswersShortcuts) {
  gLog.clear();
  TActionForm f(nullptr);
  ReadForm(&f, kActionForm);
  ASSERT_NE(f.search_devices, nullptr);
  EXPECT_EQ(f.search_devices->GetActionList(), f.ActionList1);
  EXPECT_EQ(f.ActionList1->GetActionCount(), 2);
  EXPECT_EQ(f.bSearch->GetAction(), f.search_devices);
  EXPECT_EQ(f.bSearch->GetCaption(), "Scan for Devices");
  EXPECT_EQ(f.cbShowSkipped->GetCaption(), "Show All Products");
  // The link is written back by name, the action's caption is not repeated on the button.
  std::string written = WriteForm(&f).str();
  EXPECT_NE(written.find("Action = search_devices"), std::string::npos);

  // The check box follows the action that its click inverts; each click runs it once.
  f.cbShowSkipped->Toggle();
  EXPECT_TRUE(f.cbShowSkipped->GetChecked());
  EXPECT_TRUE(f.device_show_all->GetChecked());
  f.cbShowSkipped->Toggle();
  EXPECT_FALSE(f.cbShowSkipped->GetChecked());
  EXPECT_EQ(gLog, (std::vector<std::string>{"show all", "show enabled"}));

  // Ctrl+S: the list runs the enabled action; a disabled one lets the key pass.
  gLog.clear();
  EXPECT_EQ(ShortCut('S', TShiftState{ssCtrl}), 16467);
  EXPECT_TRUE(f.ActionList1->IsShortCut(ShortCut('S', TShiftState{ssCtrl})));
  EXPECT_FALSE(f.ActionList1->IsShortCut(ShortCut('S', TShiftState{ssAlt})));
  f.search_devices->SetEnabled(false);
  EXPECT_FALSE(f.ActionList1->IsShortCut(ShortCut('S', TShiftState{ssCtrl})));
  f.search_devices->SetEnabled(true);
  EXPECT_EQ(gLog, std::vector<std::string>{"search"});

  // The same key typed into the shown form reaches the action before the focused control.
  f.Show();
  f.bSearch->SetFocus();
  gLog.clear();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, "s");
  QApplication::sendEvent(vclqt::Widget(f.bSearch->NativeWidget()), &press);
  EXPECT_EQ(gLog, std::vector<std::string>{"search"});
  f.Hide();
}

}  // namespace
