// TableGrid: the grid with the empty cell drawing.
#include "TableGrid.h"

#include "TypInfo.hpp"

PUBLISHED(TTableGrid) {
  published.Bool("HideSelection", [](TTableGrid* g) { return g->FHideSelection; }, &TTableGrid::SetHideSelection,
                 false);
}

namespace Tablegrid {
void Register() { RegisterComponents("Samples", {TTableGrid::StaticClass()}); }
}  // namespace Tablegrid

TTableGrid::TTableGrid(TComponent* AOwner) : TStringGrid(AOwner) {}

void TTableGrid::SetHideSelection(bool Value) {
  FHideSelection = Value;
  Repaint();
}

// Whether the cell is selected makes no difference here: the base grid's paint loop has
// already given it its background and draws its edges and focus rectangle afterwards.
void TTableGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {}
