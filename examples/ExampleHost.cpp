// Example host: one window that places each of the maker's controls so a person can try
// them and take screenshots. Each unit has its own Place... function below and its own
// block in the form's constructor; a unit adds its control by adding both. The repair-map
// control has a window of its own, read from a form description as a host form would be.
//
//   example-host                          show the windows
//   example-host --shot FILE              paint the controls' window into FILE (a .bmp)
//   example-host --map-shot FILE STATUS   paint the map window, in run status repair,
//                                         mapedit or running, into FILE
// The two picture options need no display (they use the offscreen platform unless
// QT_QPA_PLATFORM names one).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CSpinMins.h"
#include "ColGrid.h"
#include "DStatus.h"
#include "DXAlpha.h"
#include "Dialogs.hpp"
#include "ExtCtrls.hpp"
#include "Forms.hpp"
#include "Graphics.hpp"
#include "LinePanel.h"
#include "StdCtrls.hpp"
#include "TableGrid.h"
#include "ValEdit.h"
#include "windows.h"

namespace {

// ---- ColGrid ------------------------------------------------------------------------------
// A column grid with wrapped multi-line texts, own colours and fonts per cell, alignments,
// line spacing and rows that grow to their text.
void PlaceColGrid(TForm* Form) {
  Colgrid::Register();
  auto* grid = new TColGrid(Form);
  grid->SetName("ColGrid1");
  grid->SetParent(Form);
  grid->SetBounds(8, 8, 420, 230);
  grid->SetColCount(4);
  grid->SetRowCount(5);
  grid->SetDefaultColWidth(100);
  grid->SetAutoRow(true);
  grid->SetLineSpace(1.2);
  grid->SetMargin(3);
  grid->FixedFont->SetStyle(TFontStyles{fsBold});
  const char* headings[] = {"", "Oxygen", "Carbon dioxide", "Notes"};
  for (int c = 1; c < 4; ++c) {
    TColGrid::TCell* h = grid->GetCell(c, 0);
    h->SetAlignment(taCenter);
    h->SetText(headings[c]);
  }
  for (int r = 1; r < 5; ++r) grid->GetCell(0, r)->SetText(("Slot " + std::to_string(r)).c_str());
  grid->GetCell(1, 1)->SetText("20.95 %");
  grid->GetCell(2, 1)->SetText("0.04 %");
  TColGrid::TCell* note = grid->GetCell(3, 1);
  note->SetTextColor(clNavy);
  note->SetText("Checked\nwithin limits after warm-up");
  grid->GetCell(1, 2)->SetColor(clYellow);
  grid->GetCell(1, 2)->SetText("18.40 %");
  TColGrid::TCell* low = grid->GetCell(2, 2);
  low->Font->SetColor(clRed);
  low->SetAlignment(taRightJustify);
  low->SetText("5.10 %");
  TColGrid::TCell* centred = grid->GetCell(3, 3);
  centred->SetAlignment(taCenter);
  centred->SetVAlignment(tvCenter);
  centred->SetText("Centred");
  grid->GetCell(3, 4)->SetText("A long note that wraps across several lines of its cell");
}

// ---- TableGrid ----------------------------------------------------------------------------
// A table grid: lines, backgrounds, selection and focus, and never the texts it holds.
void PlaceTableGrid(TForm* Form) {
  Tablegrid::Register();
  auto* grid = new TTableGrid(Form);
  grid->SetName("TableGrid1");
  grid->SetParent(Form);
  grid->SetBounds(440, 8, 300, 230);
  grid->SetOptions(grid->Options + TGridOptions{goEditing});
  grid->SetCells(1, 1, "held, not shown");
}

// ---- ValEdit, CSpinMins, DStatus, LinePanel -----------------------------------------------
// A titled separator over the value controls: two numeric value edits (2 and 1 decimals,
// 0 to 100), a minutes-and-seconds spin edit (0:00 to 60:00 in steps of 15 seconds), and
// two value bars with inverting captions.
void PlaceValueControls(TForm* Form) {
  Valedit::Register();
  Cspinmins::Register();
  Dstatus::Register();
  Linepanel::Register();
  const int top = 250;

  auto* line = new TLinePanel(Form);
  line->SetName("LinePanel1");
  line->SetParent(Form);
  line->SetBounds(8, top, 732, 24);
  TFont lineFont;
  lineFont.SetColor(clNavy);
  lineFont.SetStyle(TFontStyles{fsBold});
  line->SetFont(&lineFont);
  line->SetColor(clBtnFace);
  line->SetCaption("Limits and progress");

  auto* oxygen = new TValEdit(Form);
  oxygen->SetName("ValEdit1");
  oxygen->SetParent(Form);
  oxygen->SetBounds(8, top + 34, 90, 21);
  oxygen->SetDecPlc(2);
  oxygen->SetMinMax(0, 100);
  oxygen->SetValue(20.95);

  auto* carbon = new TValEdit(Form);
  carbon->SetName("ValEdit2");
  carbon->SetParent(Form);
  carbon->SetBounds(106, top + 34, 90, 21);
  carbon->SetDecPlc(1);
  carbon->SetMinMax(0, 100);
  carbon->SetValue(12.25);

  auto* minutes = new TCSpinMins(Form);
  minutes->SetName("CSpinMins1");
  minutes->SetParent(Form);
  minutes->SetBounds(204, top + 34, 80, 21);
  minutes->SetMaxValue(3600);
  minutes->SetIncrement(15);
  minutes->SetValue(3725);

  auto* half = new DStatus(Form);
  half->SetName("DStatus1");
  half->SetParent(Form);
  half->SetBounds(300, top + 34, 200, 21);
  half->SetValue(50);
  half->SetCaption("50 of 100");

  auto* third = new DStatus(Form);
  third->SetName("DStatus2");
  third->SetParent(Form);
  third->SetBounds(508, top + 34, 232, 21);
  third->SetForeColor(clNavy);
  third->SetBackColor(clSilver);
  third->SetMaxValue(3);
  third->SetValue(1);
  third->SetCaption("Reading 1 of 3");
}

class THostForm : public TForm {
 public:
  explicit THostForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("HostForm");
    SetCaption("Control examples");
    SetBounds(40, 40, 760, 360);

    // ColGrid
    PlaceColGrid(this);

    // TableGrid
    PlaceTableGrid(this);

    // ValEdit, CSpinMins, DStatus, LinePanel
    PlaceValueControls(this);
  }
};

// ---- DXAlpha -------------------------------------------------------------------------------
// The repair-map control on a window of its own, with the run status and the task to choose.
// Task 1 holds zones 1 to 4 and thermocouples 1 to 8 on a rotated round rectangle, task 2
// zones 5 and 6 and thermocouples 9 to 12 on an ellipse. A timer plays the host's part in
// ssRunning: drifting temperatures, thermocouple states (one flashing, one open circuit),
// control and lead thermocouples, and the flash phase. In "Map edit" the mouse places (after
// "New Zone" or "New TC"), moves and sizes items, and a right click opens their menus;
// "Check Map" compares the map with the host's data table below, and the map of the task
// shown is saved to and loaded from files.
const char* const kMapHostForm = R"(object MapHostForm: TMapHostForm
  Left = 60
  Top = 420
  Width = 660
  Height = 420
  Caption = 'Repair map example'
  object Map: TDXAlpha
    Left = 8
    Top = 8
    Width = 480
    Height = 360
    Color = clWhite
    ParentColor = False
  end
  object gbStatus: TGroupBox
    Left = 500
    Top = 8
    Width = 140
    Height = 96
    Caption = 'Run status'
    object rbRepair: TRadioButton
      Left = 12
      Top = 20
      Width = 120
      Height = 17
      Caption = 'Repair'
      Checked = True
      OnClick = StatusClick
    end
    object rbMapEdit: TRadioButton
      Left = 12
      Top = 44
      Width = 120
      Height = 17
      Caption = 'Map edit'
      OnClick = StatusClick
    end
    object rbRunning: TRadioButton
      Left = 12
      Top = 68
      Width = 120
      Height = 17
      Caption = 'Running'
      OnClick = StatusClick
    end
  end
  object tmLive: TTimer
    Interval = 500
    OnTimer = LiveTimer
  end
  object gbTask: TGroupBox
    Left = 500
    Top = 112
    Width = 140
    Height = 72
    Caption = 'Task'
    object rbTask1: TRadioButton
      Left = 12
      Top = 20
      Width = 120
      Height = 17
      Caption = 'Task 1'
      Checked = True
      OnClick = TaskClick
    end
    object rbTask2: TRadioButton
      Left = 12
      Top = 44
      Width = 120
      Height = 17
      Caption = 'Task 2'
      OnClick = TaskClick
    end
  end
  object bNewZone: TButton
    Left = 500
    Top = 194
    Width = 140
    Height = 25
    Caption = 'New Zone'
    OnClick = NewZoneClick
  end
  object bNewTC: TButton
    Left = 500
    Top = 224
    Width = 140
    Height = 25
    Caption = 'New TC'
    OnClick = NewTCClick
  end
  object bCheck: TButton
    Left = 500
    Top = 262
    Width = 140
    Height = 25
    Caption = 'Check Map'
    OnClick = CheckClick
  end
  object bSave: TButton
    Left = 500
    Top = 300
    Width = 140
    Height = 25
    Caption = 'Save Map...'
    OnClick = SaveClick
  end
  object bLoad: TButton
    Left = 500
    Top = 330
    Width = 140
    Height = 25
    Caption = 'Load Map...'
    OnClick = LoadClick
  end
end
)";

// The host's data table: zones 1 to 4 and thermocouples 1 to 8 belong to task 1 (value 1),
// zones 5, 6 and thermocouples 9 to 12 to task 2 (value 2); each thermocouple's zone.
const int kZoneTasks[6] = {1, 1, 1, 1, 2, 2};
const int kTCTasks[32] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2};
const int kTCZones[32] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 5, 6};

class TMapHostForm : public TForm {
  CLASS_INFO(TMapHostForm, TForm)

 public:
  explicit TMapHostForm(TComponent* AOwner) : TForm(AOwner) {
    Dxalpha::Register();
    InitInheritedComponent(kMapHostForm);
    PlaceItems();
  }
  TDXAlpha* Map = nullptr;
  TRadioButton* rbRepair = nullptr;
  TRadioButton* rbMapEdit = nullptr;
  TRadioButton* rbRunning = nullptr;
  TRadioButton* rbTask1 = nullptr;
  TRadioButton* rbTask2 = nullptr;
  TTimer* tmLive = nullptr;

  void StatusClick(TObject* Sender) {
    if (Sender == rbRepair) Map->SetRunStatus(ssRepair);
    else if (Sender == rbMapEdit) Map->SetRunStatus(ssMapEdit);
    else if (Sender == rbRunning) Map->SetRunStatus(ssRunning);
  }
  void TaskClick(TObject* Sender) {
    Map->SetTaskNo(Sender == rbTask2 ? 1 : 0);
    LiveTimer(nullptr);
  }
  void NewZoneClick(TObject*) { Map->DesignNewHeater(); }
  void NewTCClick(TObject*) { Map->DesignNewTC(); }
  void CheckClick(TObject*) {
    Map->CheckTCZoneLocations(kZoneTasks, kTCTasks);
    ShowMessage(Map->CheckTCZoneConfig(kZoneTasks, kTCTasks, kTCZones) ? "The map matches the data table."
                                                                        : "The map does not match the data table.");
  }
  void SaveClick(TObject*) {
    char name[1024] = "";
    OPENFILENAMEA ofn = MapFileDialog(name, sizeof name, "Save Map", OFN_OVERWRITEPROMPT);
    if (GetSaveFileNameA(&ofn) && !Map->SaveMap(name, -1)) ShowMessage("The map could not be saved.");
  }
  void LoadClick(TObject*) {
    char name[1024] = "";
    OPENFILENAMEA ofn = MapFileDialog(name, sizeof name, "Load Map", OFN_FILEMUSTEXIST);
    if (GetOpenFileNameA(&ofn) && !Map->LoadMap(name, -1)) ShowMessage("The map file could not be read whole.");
  }
  // The values a host would read from its controller, for the current task.
  void LiveTimer(TObject* Sender) {
    ++FTicks;
    double zones[6], temps[32];
    int info[32] = {};
    for (int i = 0; i < 6; ++i) zones[i] = 180 + 10 * i + std::sin(FTicks * 0.3 + i) * 2;
    for (int i = 0; i < 32; ++i) temps[i] = 175 + 4 * i + std::cos(FTicks * 0.2 + i) * 1.5;
    temps[6] = 310.0;   // TC 7: open circuit
    info[1] = 3;        // TC 2
    info[3] = 1;        // TC 4
    info[4] = 0x80 | 4; // TC 5: flashing
    info[9] = 2;        // TC 10
    info[10] = 0x80 | 3;  // TC 11: flashing
    const int control[6] = {1, 3, 6, 9, 0, 0};
    Map->UpdateZones(zones);
    Map->UpdateTCs(temps, info, control, Map->GetTaskNo() == 0 ? 8 : 12);
    Map->SetFlash(FTicks % 2 == 0);
  }

 private:
  int FTicks = 0;
  OPENFILENAMEA MapFileDialog(char* Name, DWORD Size, const char* Title, DWORD Flags) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = Handle();
    ofn.lpstrFilter = "Repair Maps (*.map)\0*.map\0All Files (*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = Name;
    ofn.nMaxFile = Size;
    ofn.lpstrTitle = Title;
    ofn.lpstrDefExt = "map";
    ofn.Flags = OFN_EXPLORER | Flags;
    return ofn;
  }
  void Zone(int number, int task, double l, double t, double r, double b) {
    if (THtrPad* z = Map->NewHeater(number, task)) {
      z->Left = l, z->Top = t, z->Right = r, z->Bottom = b;
      z->IsNew = false;
    }
  }
  void Thermo(int number, int task, double x, double y) {
    if (TTC* tc = Map->NewTC(number, task)) {
      tc->X = x, tc->Y = y;
      tc->IsNew = false;
    }
  }
  // The outline of each task, then its zones and thermocouples in map pixels.
  void PlaceItems() {
    Map->SetTaskNo(1);
    Map->SetRepWidth(300);
    Map->SetSymmetric(false);
    Map->SetRepHeight(220);
    Zone(5, 1, 100, 80, 240, 280);
    Zone(6, 1, 240, 80, 380, 280);
    for (int i = 0; i < 4; ++i) Thermo(9 + i, 1, 150 + (i % 2) * 140, 130 + (i / 2) * 100);
    Map->SetTaskNo(0);
    Map->SetRepShape(rsRoundRect);
    Map->SetSymmetric(false);
    Map->SetRepWidth(380);
    Map->SetRepHeight(240);
    Map->SetRepHorz(60);
    Map->SetRepVert(60);
    Map->SetRepAng(15);
    Zone(1, 0, 60, 60, 240, 180);
    Zone(2, 0, 240, 60, 420, 180);
    Zone(3, 0, 60, 180, 240, 300);
    Zone(4, 0, 240, 180, 420, 300);
    for (int i = 0; i < 8; ++i) Thermo(1 + i, 0, 110 + (i % 4) * 90, 110 + (i / 4) * 120);
    Map->SetTCColor(clLime);
    LiveTimer(nullptr);
  }
};

}  // namespace

PUBLISHED(TMapHostForm) {
  published.Field("Map", &TMapHostForm::Map)
      .Field("rbRepair", &TMapHostForm::rbRepair)
      .Field("rbMapEdit", &TMapHostForm::rbMapEdit)
      .Field("rbRunning", &TMapHostForm::rbRunning)
      .Field("rbTask1", &TMapHostForm::rbTask1)
      .Field("rbTask2", &TMapHostForm::rbTask2)
      .Field("tmLive", &TMapHostForm::tmLive)
      .Method("StatusClick", &TMapHostForm::StatusClick)
      .Method("TaskClick", &TMapHostForm::TaskClick)
      .Method("LiveTimer", &TMapHostForm::LiveTimer)
      .Method("NewZoneClick", &TMapHostForm::NewZoneClick)
      .Method("NewTCClick", &TMapHostForm::NewTCClick)
      .Method("CheckClick", &TMapHostForm::CheckClick)
      .Method("SaveClick", &TMapHostForm::SaveClick)
      .Method("LoadClick", &TMapHostForm::LoadClick);
}

namespace {

// Paints a window into a 32-bit bottom-up BMP file.
bool SaveShot(TCustomForm* Form, const char* FileName) {
  TBitmap shot;
  PaintControlToBitmap(Form, &shot);
  PaintControlToBitmap(Form, &shot);  // rows grown by their texts draw in the second pass
  std::FILE* f = std::fopen(FileName, "wb");
  if (!f) return false;
  const int w = shot.GetWidth(), h = shot.GetHeight();
  const uint32_t imageSize = static_cast<uint32_t>(w * h * 4);
  unsigned char head[54] = {'B', 'M'};
  auto put = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) head[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put(2, 54 + imageSize);
  put(10, 54);
  put(14, 40);
  put(18, static_cast<uint32_t>(w));
  put(22, static_cast<uint32_t>(h));
  head[26] = 1;
  head[28] = 32;
  put(34, imageSize);
  std::fwrite(head, 1, 54, f);
  HDC dc = shot.Canvas->Handle;
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      const unsigned char px[4] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                   static_cast<unsigned char>(c), 0};
      std::fwrite(px, 1, 4, f);
    }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool shot = argc == 3 && std::strcmp(argv[1], "--shot") == 0;
  const bool mapShot = argc == 4 && std::strcmp(argv[1], "--map-shot") == 0;
  // A picture painted without showing the window needs no display: the same picture with or
  // without one.
  if (shot || mapShot) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  THostForm* form = nullptr;
  Application->CreateForm(form);
  TMapHostForm* mapForm = nullptr;
  Application->CreateForm(mapForm);
  bool written = true;
  if (shot || mapShot) {
    TCustomForm* pictured = form;
    if (mapShot) {
      const std::string status = argv[3];
      TRadioButton* choice = status == "mapedit" ? mapForm->rbMapEdit
                             : status == "running" ? mapForm->rbRunning
                                                   : mapForm->rbRepair;
      choice->SetChecked(true);
      pictured = mapForm;
    }
    // Painted as the main window shows; then the program ends as it does when the window
    // closes, with nothing left held.
    const char* file = argv[2];
    form->OnShow = [&written, pictured, file](TObject*) {
      written = SaveShot(pictured, file);
      Application->Terminate();
    };
  } else {
    mapForm->Show();
  }
  Application->Run();
  return written ? 0 : 1;
}
