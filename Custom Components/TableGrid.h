// TableGrid: a string grid that paints nothing of its own in its cells, so they show only
// what the base grid paints around them (lines, backgrounds, selection, fixed edges and the
// focus rectangle), never their texts.
#pragma once
#include "Grids.hpp"

class TTableGrid : public TStringGrid {
  CLASS_INFO(TTableGrid, TStringGrid)

 public:
  explicit TTableGrid(TComponent* AOwner);

  // Stored and published; the drawing does not depend on it.
  const bool& HideSelection = FHideSelection;
  // Stores the flag and repaints the grid at once, also with the current value.
  void SetHideSelection(bool Value);

  // Draws nothing and does not run the string grid's text drawing (so OnDrawCell never
  // fires).
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;

 private:
  bool FHideSelection = false;
};

namespace Tablegrid {
// Adds TTableGrid to the palette page "Samples".
void Register();
}  // namespace Tablegrid
