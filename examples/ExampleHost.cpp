// Example host: one window that places each of the maker's controls so a person can try
// them and take screenshots. Each unit has its own Place... function below and its own
// block in the form's constructor; a unit adds its control by adding both.
//
//   example-host              show the window
//   example-host --shot FILE  paint the window into FILE (a .bmp) without showing it; needs no
//                             display (the offscreen platform unless QT_QPA_PLATFORM names one)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CSpinMins.h"
#include "ColGrid.h"
#include "DStatus.h"
#include "Forms.hpp"
#include "Graphics.hpp"
#include "LinePanel.h"
#include "TableGrid.h"
#include "ValEdit.h"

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

// Paints the window into a 32-bit bottom-up BMP; false when the file cannot be written.
bool WriteShot(TForm* Form, const char* FileName) {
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
  // A picture painted without showing the window needs no display: the same picture with or
  // without one.
  if (shot) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  THostForm* form = nullptr;
  Application->CreateForm(form);
  bool written = true;
  if (shot) {
    // Painted as the window shows, then the program ends as it does when the window closes.
    form->OnShow = [&](TObject*) {
      written = WriteShot(form, argv[2]);
      Application->Terminate();
    };
  }
  Application->Run();
  return written ? 0 : 1;
}
