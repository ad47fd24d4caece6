// DStatus: a windowless bar gauge. The filled part is Value out of MaxValue of the width;
// an optional caption is centred over it and inverts what lies under it, so it shows in
// the complement of the bar colour over the bar and of the background over the rest.
#pragma once
#include "Controls.hpp"
#include "Graphics.hpp"

class DStatus : public TGraphicControl {
  CLASS_INFO(DStatus, TGraphicControl)

 public:
  explicit DStatus(TComponent* AOwner);
  ~DStatus() override;

  // Read-only views; write through the setters, which repaint at once on a change.
  const int& MaxValue = FMaxValue;
  const int& Value = FValue;
  const AnsiString& Caption = FCaption;
  const TColor& ForeColor = FForeColor;
  const TColor& BackColor = FBackColor;

  // v held within 0..MaxValue.
  void SetValue(int v);
  // A MaxValue below Value brings Value down to it. A MaxValue of 0 or less shows an
  // empty bar.
  void SetMaxValue(int m);
  void SetCaption(const AnsiString& S);
  void SetForeColor(TColor C);
  void SetBackColor(TColor C);

  // Draws the bar at width by height into Bitmap (which is sized to it). Always true.
  bool CopyToBitmap(TBitmap* Bitmap, int AWidth, int AHeight);

 protected:
  // The whole control in one copy from an off-screen bitmap.
  void Paint() override;

 private:
  void Changed();
  int FMaxValue = 100;
  int FValue = 0;
  AnsiString FCaption;
  TColor FForeColor = clBlack;
  TColor FBackColor = clWhite;
};

namespace Dstatus {
// Puts DStatus on the palette page "Tessary".
void Register();
}  // namespace Dstatus
