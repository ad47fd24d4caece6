// The example host's two windows: the maker's controls placed one by one, and the repair-map
// control on a window of its own, read from a form description as a host form would be.
#pragma once
#include <cmath>

#include "DXAlpha.h"
#include "Dialogs.hpp"
#include "ExtCtrls.hpp"
#include "Forms.hpp"
#include "StdCtrls.hpp"
#include "windows.h"

// The column grid, table grid, value edit, minutes spin edit, value bar and line panel.
class THostForm : public TForm {
 public:
  explicit THostForm(TComponent* AOwner);
};

// The form description of the map window and the host's data table (HostForms.cpp).
extern const char* const kMapHostForm;
extern const int kZoneTasks[6];
extern const int kTCTasks[32];
extern const int kTCZones[32];

// The repair-map control on a window of its own, with the run status and the task to choose.
// Task 1 holds zones 1 to 4 and thermocouples 1 to 8 on a rotated round rectangle, task 2
// zones 5 and 6 and thermocouples 9 to 12 on an ellipse. A timer plays the host's part in
// ssRunning: drifting temperatures, thermocouple states (one flashing, one open circuit),
// control and lead thermocouples, and the flash phase. In "Map edit" the mouse places (after
// "New Zone" or "New TC"), moves and sizes items, and a right click opens their menus;
// "Check Map" compares the map with the host's data table below, and the map of the task
// shown is saved to and loaded from files. The map follows the size of the window.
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
  // The check only removes what the user agreed to remove; the map is repainted here, so that
  // what went is seen to have gone.
  void CheckClick(TObject*) {
    Map->CheckTCZoneLocations(kZoneTasks, kTCTasks);
    Map->RepairChanged();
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
