#include "DStatus.h"

#include <algorithm>
#include <memory>

#include "TypInfo.hpp"

// Stored in this order, so MaxValue is in place before Value.
PUBLISHED(DStatus) {
  published.String("Caption", &DStatus::FCaption, &DStatus::SetCaption)
      .Ident("ForeColor", "TColor", &DStatus::FForeColor, &DStatus::SetForeColor, clBlack)
      .Ident("BackColor", "TColor", &DStatus::FBackColor, &DStatus::SetBackColor, clWhite)
      .Int("MaxValue", &DStatus::FMaxValue, &DStatus::SetMaxValue, 100)
      .Int("Value", &DStatus::FValue, &DStatus::SetValue, 0);
  for (const char* name : {"Align", "Anchors", "Color", "Constraints", "Font", "ParentColor", "ParentFont",
                           "ParentShowHint", "PopupMenu", "ShowHint", "Visible"})
    published.Publish(name);
  // A help context belongs to window controls; a bar without a window of its own does not
  // publish one.
  published.Int("HelpContext", &DStatus::HelpContext, &DStatus::HelpContext, 0).Hidden();
}

// A framed control that paints its whole rectangle, so nothing behind it is erased first.
DStatus::DStatus(TComponent* AOwner) : TGraphicControl(AOwner) {
  ControlStyle << csFramed << csOpaque;
  SetBounds(Left, Top, 100, 20);
}

DStatus::~DStatus() = default;

// Paints now, not later. A bar that is on nothing has nothing to paint on.
void DStatus::Changed() {
  if (Parent) Repaint();
}

void DStatus::SetValue(int v) {
  if (v > FMaxValue) v = FMaxValue;
  else if (v < 0) v = 0;
  if (v == FValue) return;
  FValue = v;
  Changed();
}

void DStatus::SetMaxValue(int m) {
  if (m == FMaxValue) return;
  FMaxValue = m;
  if (m < FValue) FValue = m;
  Changed();
}

void DStatus::SetCaption(const AnsiString& S) {
  if (S == FCaption) return;
  FCaption = S;
  Changed();
}

void DStatus::SetForeColor(TColor C) {
  if (C == FForeColor) return;
  FForeColor = C;
  Changed();
}

void DStatus::SetBackColor(TColor C) {
  if (C == FBackColor) return;
  FBackColor = C;
  Changed();
}

bool DStatus::CopyToBitmap(TBitmap* Bitmap, int AWidth, int AHeight) {
  const TRect R(0, 0, AWidth, AHeight);
  Bitmap->SetWidth(AWidth);
  Bitmap->SetHeight(AHeight);
  TCanvas* c = Bitmap->Canvas;
  c->Brush->Color = FBackColor;
  c->FillRect(R);
  c->Pen->Color = FForeColor;
  c->Pen->Width = 1;
  c->Brush->Color = FForeColor;
  // The filled length, truncated toward zero. A MaxValue of 0 or less gives no length to
  // divide by: the bar stays empty.
  if (FMaxValue > 0) {
    const int bar = static_cast<int>(static_cast<double>(FValue) * AWidth / FMaxValue);
    if (bar > 0) c->FillRect(TRect(0, 0, bar, AHeight));
  }
  if (FCaption.IsEmpty()) return true;

  // The caption in white on black: drawn with SRCINVERT, the white pixels invert what is
  // under them and the black ones leave it as it is.
  auto text = std::make_unique<TBitmap>();
  text->SetWidth(AWidth);
  text->SetHeight(AHeight);
  TCanvas* t = text->Canvas;
  t->CopyMode = cmBlackness;
  t->CopyRect(R, t, R);
  t->CopyMode = cmSrcCopy;
  t->Brush->Style = bsClear;
  t->Font->Assign(Font);
  t->Font->Color = clWhite;
  const TSize ext = t->TextExtent(FCaption);
  const int x = (AWidth + 1 - ext.cx) / 2;
  const int y = (AHeight + 1 - ext.cy) / 2;
  t->TextRect(R, x, y, FCaption);
  // The target canvas keeps this copy mode afterwards.
  c->CopyMode = cmSrcInvert;
  c->Draw(0, 0, text.get());
  return true;
}

void DStatus::Paint() {
  auto bmp = std::make_unique<TBitmap>();
  CopyToBitmap(bmp.get(), Width, Height);
  Canvas->CopyMode = cmSrcCopy;
  Canvas->Draw(0, 0, bmp.get());
}

namespace Dstatus {
void Register() { RegisterComponents("Tessary", {DStatus::StaticClass()}); }
}  // namespace Dstatus
