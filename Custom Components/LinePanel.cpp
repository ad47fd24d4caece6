#include "LinePanel.h"

#include "TypInfo.hpp"

PUBLISHED(TLinePanel) {
  published.Publish("Align")
      .String("Caption", &TLinePanel::FCaption, &TLinePanel::SetCaption)
      .Object("Font", &TLinePanel::FFont)
      .Ident("Color", "TColor", &TLinePanel::FPanelColor, &TLinePanel::SetColor);
}

// No size of its own; a black background until told otherwise, whatever the font colour.
TLinePanel::TLinePanel(TComponent* AOwner) : TCustomControl(AOwner), FFont(new TFont) {}

TLinePanel::~TLinePanel() { delete FFont; }

// Paints at once. A panel that is on nothing yet has nothing to paint on: the setters then
// only store, and the first paint after it is placed shows the values.
void TLinePanel::PaintNow() {
  if (Parent) Repaint();
}

void TLinePanel::SetCaption(const AnsiString& S) {
  FCaption = S;
  PaintNow();
}

void TLinePanel::SetFont(TFont* AFont) {
  FFont->Assign(AFont);
  PaintNow();
}

void TLinePanel::SetColor(TColor C) {
  FPanelColor = C;
  PaintNow();
}

// The lines start 5 pixels in from each side and stop 5 pixels short of the caption's
// extent; y1 is just above the middle, y2 four pixels below it. Halvings truncate toward
// zero, and each line leaves out its second point.
void TLinePanel::Paint() {
  const int cw = ClientWidth();
  const int ch = ClientHeight();
  const TRect client(0, 0, cw, ch);
  Canvas->Brush->Style = bsSolid;
  Canvas->Brush->Color = FPanelColor;
  Canvas->FillRect(client);
  Canvas->Font->Assign(FFont);
  const TSize ext = Canvas->TextExtent(FCaption);
  const int tw = ext.cx;
  const int th = ext.cy;
  Canvas->TextRect(client, (cw - tw) / 2, (ch - th) / 2, FCaption);
  Canvas->Pen->Color = FFont->GetColor();
  Canvas->Pen->Width = 2;
  const int y1 = ch / 2 - 1;
  const int y2 = y1 + 4;
  const int leftEnd = (cw - tw - 10) / 2;
  const int rightEnd = (cw + tw + 10) / 2;
  for (int y : {y1, y2}) {
    Canvas->MoveTo(5, y);
    Canvas->LineTo(leftEnd, y);
    Canvas->MoveTo(cw - 5, y);
    Canvas->LineTo(rightEnd, y);
  }
}

namespace Linepanel {
void Register() { RegisterComponents("Tessary", {TLinePanel::StaticClass()}); }
}  // namespace Linepanel
