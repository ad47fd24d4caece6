// The example host's windows (see ExampleHost.cpp). Each unit has its own Place... function
// below and its own block in THostForm's constructor; a unit adds its control by adding both.
#include "HostForms.h"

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

namespace {

// ---- ColGrid ------------------------------------------------------------------------------
// A column grid with wrapped multi-line texts, own colours and fonts per cell, alignments,
// line spacing and rows that grow to their text.
void PlaceColGrid(TForm* Form) {
  // Each Place... function registers its unit before it creates the unit's first control. The map
  // window's constructor does the same with Dxalpha before it reads its description.
  Colgrid::Register();
  auto* grid = new TColGrid(Form);
  grid->SetName("ColGrid1");
  grid->SetParent(Form);
  grid->SetBounds(8, 8, 420, 230);
  // Four columns of 100 pixels fill 400 of the grid's 420-pixel width. Five rows give one heading
  // row and four slot rows.
  grid->SetColCount(4);
  grid->SetRowCount(5);
  grid->SetDefaultColWidth(100);
  // With rows that grow to their text, the two-line note at (3, 1) and the long note at (3, 4)
  // make their rows taller than the rest. SaveShot paints twice because of this.
  grid->SetAutoRow(true);
  grid->SetLineSpace(1.2);
  grid->SetMargin(3);
  grid->FixedFont->SetStyle(TFontStyles{fsBold});
  const char* headings[] = {"", "Oxygen", "Carbon dioxide", "Notes"};
  // GetCell takes the column first, then the row. Row 0 holds the headings and column 0 the slot
  // labels, so the loop starts at column 1 and leaves the corner cell and headings[0] unused.
  for (int c = 1; c < 4; ++c) {
    TColGrid::TCell* h = grid->GetCell(c, 0);
    h->SetAlignment(taCenter);
    h->SetText(headings[c]);
  }
  for (int r = 1; r < 5; ++r) grid->GetCell(0, r)->SetText(("Slot " + std::to_string(r)).c_str());
  grid->GetCell(1, 1)->SetText("20.95 %");
  grid->GetCell(2, 1)->SetText("0.04 %");
  // Three ways to colour a cell are shown: the text colour here, the background at (1, 2), and the
  // cell font's colour at (2, 2).
  TColGrid::TCell* note = grid->GetCell(3, 1);
  note->SetTextColor(clNavy);
  note->SetText("Checked\nwithin limits after warm-up");
  grid->GetCell(1, 2)->SetColor(clYellow);
  grid->GetCell(1, 2)->SetText("18.40 %");
  TColGrid::TCell* low = grid->GetCell(2, 2);
  low->Font->SetColor(clRed);
  low->SetAlignment(taRightJustify);
  low->SetText("5.10 %");
  // Horizontal and vertical alignment are set separately; this cell is centred both ways.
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
  // Adds goEditing to the options already set rather than replacing them.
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
  // Every value control sits at or below y = 250, clear of both grids, which end at 8 + 230 = 238.
  const int top = 250;

  auto* line = new TLinePanel(Form);
  line->SetName("LinePanel1");
  line->SetParent(Form);
  // The separator spans x 8 to 740, from the column grid's left edge to the table grid's right
  // edge (440 + 300).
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
  // The value controls share one row 34 pixels under the separator. The edits and the spin edit
  // are laid out left to right with 8-pixel gaps, for example 8 + 90 + 8 = 106 for the second
  // edit.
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
  // Values are in seconds: 3600 is 60:00, and an increment of 15 is a quarter minute.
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
  // Unlike the first bar, this one sets its own colours and a maximum of 3, so its value of 1
  // matches the caption Reading 1 of 3.
  third->SetForeColor(clNavy);
  third->SetBackColor(clSilver);
  third->SetMaxValue(3);
  third->SetValue(1);
  third->SetCaption("Reading 1 of 3");
}

}  // namespace

// The form is 760 wide, so the right edge of the table grid and of the value row, both at 740,
// leave a 20-pixel margin.
THostForm::THostForm(TComponent* AOwner) : TForm(AOwner) {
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

// ---- DXAlpha -------------------------------------------------------------------------------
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
    Anchors = [akLeft, akTop, akRight, akBottom]
    Color = clWhite
    ParentColor = False
  end
  object gbStatus: TGroupBox
    Left = 500
    Top = 8
    Width = 140
    Height = 96
    Anchors = [akTop, akRight]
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
    Anchors = [akTop, akRight]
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
    Anchors = [akTop, akRight]
    Caption = 'New Zone'
    OnClick = NewZoneClick
  end
  object bNewTC: TButton
    Left = 500
    Top = 224
    Width = 140
    Height = 25
    Anchors = [akTop, akRight]
    Caption = 'New TC'
    OnClick = NewTCClick
  end
  object bCheck: TButton
    Left = 500
    Top = 262
    Width = 140
    Height = 25
    Anchors = [akTop, akRight]
    Caption = 'Check Map'
    OnClick = CheckClick
  end
  object bSave: TButton
    Left = 500
    Top = 300
    Width = 140
    Height = 25
    Anchors = [akTop, akRight]
    Caption = 'Save Map...'
    OnClick = SaveClick
  end
  object bLoad: TButton
    Left = 500
    Top = 330
    Width = 140
    Height = 25
    Anchors = [akTop, akRight]
    Caption = 'Load Map...'
    OnClick = LoadClick
  end
end
)";

// The host's data table: zones 1 to 4 and thermocouples 1 to 8 belong to task 1 (value 1),
// zones 5, 6 and thermocouples 9 to 12 to task 2 (value 2); each thermocouple's zone.
const int kZoneTasks[6] = {1, 1, 1, 1, 2, 2};
// Each array is indexed by thermocouple number minus one. Entries past the twelfth are zero, as
// the language fills a partly braced array. The task values here are 1 and 2, while the map
// numbers its tasks 0 and 1; PlaceItems passes 1 for task 2.
const int kTCTasks[32] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2};
// Worked example: TC 9 is index 8, in zone 5, and TC 10 is in zone 6. PlaceItems puts TC 9 at x
// 150, inside zone 5 (100 to 240), and TC 10 at x 290, inside zone 6 (240 to 380), and TC 11 and
// TC 12 alternate the same way.
const int kTCZones[32] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 5, 6};

// Binds the names in kMapHostForm to members: object names such as Map and rbRepair to fields, and
// the OnClick and OnTimer entries to methods, so each name here must match the description's text.
// Objects named only in the description, such as the group boxes and buttons, get no field.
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
