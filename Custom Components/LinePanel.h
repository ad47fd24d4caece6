// LinePanel: a titled separator. The panel fills itself with its colour, writes its caption
// centred, and draws a double line on each side of the caption, from near the panel's
// edges to near the caption, in the font's colour.
#pragma once
#include "Controls.hpp"
#include "Graphics.hpp"

class TLinePanel : public TCustomControl {
  CLASS_INFO(TLinePanel, TCustomControl)

 public:
  explicit TLinePanel(TComponent* AOwner);
  ~TLinePanel() override;

  // The panel's own caption, font and background colour (these take the place of the
  // control's). The font is the panel's; changing it in place shows at the next paint.
  const AnsiString& Caption = FCaption;
  TFont* const& Font = FFont;
  const TColor& Color = FPanelColor;

  // Each stores without comparing and paints the panel at once.
  void SetCaption(const AnsiString& S);
  // Copies the attributes of AFont into the panel's own font (AFont is not kept).
  void SetFont(TFont* AFont);
  void SetColor(TColor C);

 protected:
  void Paint() override;

 private:
  void PaintNow();
  AnsiString FCaption;
  TFont* FFont;
  TColor FPanelColor = clBlack;
};

namespace Linepanel {
// Puts TLinePanel on the palette page "Tessary".
void Register();
}  // namespace Linepanel
