// Chart: layout and painting of a small line chart through the control's Canvas.
//
// Layout, outside in: the bevels, the margins (percent of the size), the title at the top,
// the legend on its side, then room for each axis's labels, ticks and title; what is left
// is the plot area. An axis's range comes from the data of the series drawn against it
// (or is fixed), and its label step is the smallest multiple of its Increment (or a 1-2-5
// step) whose labels stay LabelsSeparation percent of their size apart. Lines are clipped
// to the plot area in floating point before they are drawn.
#include "Chart.hpp"

#include <algorithm>
#include <cmath>

#include "TypInfo.hpp"

namespace {
// Ticks reach this far outside the plot area; Layout reserves the same length when it sizes the
// axes, so DrawAxis and Layout must keep using these shared values or labels would overlap the
// plot or be cut off.
constexpr int kTickLength = 4;
// The gap between a tick's end and its label, and again between the labels and the axis title.
constexpr int kLabelGap = 2;

// Text sizes in a font, measured on a scratch bitmap (no surface is needed for a layout).
TCanvas* Measurer(TFont* Font) {
  // The one bitmap lives for the whole program, and each call reassigns its font, so a returned
  // canvas measures in the font of the latest call only.
  static TBitmap* scratch = [] {
    auto* b = new TBitmap;
    b->SetSize(1, 1);
    return b;
  }();
  scratch->Canvas->Font->Assign(Font);
  return scratch->Canvas;
}
int TextW(TFont* f, const AnsiString& s) { return Measurer(f)->TextWidth(s); }
// The sample has a capital and a descender, so the height covers the full line; DrawLegend
// measures the same string so that layout and painting agree.
int TextH(TFont* f) { return Measurer(f)->TextHeight("0Wg"); }

// The shared starting font for axis labels, titles and the legend; TChartTitle turns its copy blue
// afterwards.
void SetChartFont(TFont* f) {
  f->SetName("Arial");
  f->SetHeight(-11);
  f->SetColor(clBlack);
}

// Clips the segment (x0, y0)-(x1, y1) to the rectangle (Liang-Barsky); false when nothing
// of it lies inside.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double l, double t, double r, double b) {
  // p and q hold, for the left, right, top and bottom edges in turn, the direction term and the
  // start's distance inside that edge. Example: rectangle 0..10 by 0..10 and segment (-5,5)-(5,5)
  // give p {-10,10,0,0} and q {-5,15,5,5}; the left edge raises u0 to 0.5, the right edge leaves
  // u1 at 1, and the result is (0,5)-(5,5).
  double p[4] = {-(x1 - x0), x1 - x0, -(y1 - y0), y1 - y0};
  double q[4] = {x0 - l, r - x0, y0 - t, b - y0};
  double u0 = 0, u1 = 1;
  for (int i = 0; i < 4; ++i) {
    // A zero p means the segment runs parallel to that edge: wholly outside when its start is
    // beyond it (q < 0), otherwise not cut by it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double u = q[i] / p[i];
    // Negative p: the segment enters across this edge, which can only raise the start parameter;
    // positive p: it leaves, which can only lower the end.
    if (p[i] < 0) u0 = std::max(u0, u);
    else u1 = std::min(u1, u);
    // Once the entering parameter passes the leaving one, no part of the segment lies inside.
    if (u0 > u1) return false;
  }
  // The end is recomputed before the start, because the end is computed from the original x0 and
  // y0, which the next two lines overwrite.
  double dx = x1 - x0, dy = y1 - y0;
  x1 = x0 + u1 * dx;
  y1 = y0 + u1 * dy;
  x0 = x0 + u0 * dx;
  y0 = y0 + u0 * dy;
  return true;
}

// Built on first use: the class tables may be made during static initialisation.
const std::vector<AnsiString>& kBevelNames() {
  static const std::vector<AnsiString> names = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
  return names;
}
// Built on first use: the class tables may be made during static initialisation.
const std::vector<AnsiString>& kLegendAlignNames() {
  static const std::vector<AnsiString> names = {"laLeft", "laRight", "laTop", "laBottom"};
  return names;
}
// Built on first use: the class tables may be made during static initialisation.
const std::vector<AnsiString>& kOrderNames() {
  static const std::vector<AnsiString> names = {"loNone", "loAscending", "loDescending"};
  return names;
}
// Built on first use: the class tables may be made during static initialisation.
const std::vector<AnsiString>& kHorizAxisNames() {
  static const std::vector<AnsiString> names = {"aTopAxis", "aBottomAxis", "aBothHorizAxis"};
  return names;
}
// Built on first use: the class tables may be made during static initialisation.
const std::vector<AnsiString>& kVertAxisNames() {
  static const std::vector<AnsiString> names = {"aLeftAxis", "aRightAxis", "aBothVertAxis"};
  return names;
}
}  // namespace

// ---- Pens, titles, legend and axes of the chart --------------------------------------------
PUBLISHED(TChartPen) { published.Bool("Visible", &TChartPen::GetVisible, &TChartPen::SetVisible, true); }

// Changed is only called when the value really differs, so setting the same visibility does not
// repaint the chart.
void TChartPen::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed();
}

// Visible belongs to TChartPen alone and is copied here; the rest of the pen comes from
// TPen::Assign. A source of any other type goes only to the base.
void TChartPen::Assign(TPersistent* Source) {
  if (auto* p = dynamic_cast<TChartPen*>(Source)) FVisible = p->FVisible;
  TPen::Assign(Source);
}

// The grid pen declares its own defaults, so that a solid or coloured grid is stored.
PUBLISHED(TChartGridPen) {
  // These defaults are the same values the constructor sets, so a grid pen left unchanged is not
  // written out.
  published.Ident("Color", "TColor", &TChartGridPen::GetColor, &TChartGridPen::SetColor, clGray)
      .Enum("Style", &TChartGridPen::GetStyle, &TChartGridPen::SetStyle, psDot,
            TPen::StaticClass()->FindProp("Style")->Names);
}

// The same gray dotted look the published defaults above declare.
TChartGridPen::TChartGridPen() {
  SetColor(clGray);
  SetStyle(psDot);
}

PUBLISHED(TChartPart) {}

// With no chart, a part's changes are only stored.
void TChartPart::Repaint() {
  if (FChart) FChart->Invalidate();
}

PUBLISHED(TChartAxisTitle) {
  published.String("Caption", &TChartAxisTitle::GetCaption, &TChartAxisTitle::SetCaption)
      .Object("Font", &TChartAxisTitle::Font);
}

// The title owns its font and deletes it in the destructor.
TChartAxisTitle::TChartAxisTitle(TChart* AChart) : TChartPart(AChart), Font(new TFont) {
  SetChartFont(Font);
  // Any change of the font repaints the whole chart.
  Font->OnChange = [this](TObject*) { Repaint(); };
}
TChartAxisTitle::~TChartAxisTitle() { delete Font; }

void TChartAxisTitle::SetCaption(AnsiString Value) {
  FCaption = Value;
  Repaint();
}

PUBLISHED(TChartAxis) {
  published.Bool("Automatic", &TChartAxis::GetAutomatic, &TChartAxis::SetAutomatic, true)
      .Bool("AutomaticMaximum", &TChartAxis::GetAutomaticMaximum, &TChartAxis::SetAutomaticMaximum, true)
      .Bool("AutomaticMinimum", &TChartAxis::GetAutomaticMinimum, &TChartAxis::SetAutomaticMinimum, true)
      .Object("Axis", &TChartAxis::Axis)
      .String("DateTimeFormat", &TChartAxis::GetDateTimeFormat, &TChartAxis::SetDateTimeFormat)
      .Object("Grid", &TChartAxis::Grid)
      .Float("Increment", &TChartAxis::GetIncrement, &TChartAxis::SetIncrement)
      .Bool("Labels", &TChartAxis::GetLabels, &TChartAxis::SetLabels, true)
      .Object("LabelsFont", &TChartAxis::LabelsFont)
      .Int("LabelsSeparation", &TChartAxis::GetLabelsSeparation, &TChartAxis::SetLabelsSeparation, 10)
      .Float("Maximum", &TChartAxis::GetMaximum, &TChartAxis::SetMaximum)
      .Float("Minimum", &TChartAxis::GetMinimum, &TChartAxis::SetMinimum)
      .Object("Title", &TChartAxis::Title)
      .Bool("Visible", &TChartAxis::GetVisible, &TChartAxis::SetVisible, true);
}

// The title, the two pens and the labels font all belong to the axis and are deleted with it.
// FOtherSide is what DrawAxis reads to put a vertical axis's ticks, labels and title right of the
// plot rather than left.
TChartAxis::TChartAxis(TChart* AChart, bool IsHorizontal, bool IsOtherSide)
    : TChartPart(AChart),
      Title(new TChartAxisTitle(AChart)),
      LabelsFont(new TFont),
      Grid(new TChartGridPen),
      Axis(new TChartPen),
      FHorizontal(IsHorizontal),
      FOtherSide(IsOtherSide) {
  SetChartFont(LabelsFont);
  Axis->SetWidth(1);
  // One handler serves the font and both pens: any change to them repaints the chart.
  auto repaint = [this](TObject*) { Repaint(); };
  LabelsFont->OnChange = repaint;
  Grid->OnChange = repaint;
  Axis->OnChange = repaint;
}

TChartAxis::~TChartAxis() {
  delete Title;
  delete LabelsFont;
  delete Grid;
  delete Axis;
}

void TChartAxis::SetAutomatic(bool Value) {
  FAutomatic = Value;
  Repaint();
}
void TChartAxis::SetAutomaticMaximum(bool Value) {
  FAutomaticMaximum = Value;
  Repaint();
}
void TChartAxis::SetAutomaticMinimum(bool Value) {
  FAutomaticMinimum = Value;
  Repaint();
}
void TChartAxis::SetMinimum(double Value) {
  FMinimum = Value;
  Repaint();
}
void TChartAxis::SetMaximum(double Value) {
  FMaximum = Value;
  Repaint();
}
// Automatic goes off, so RangeOf uses AMin..AMax as a fixed range as long as AMax > AMin;
// otherwise RangeOf falls back to the data range.
void TChartAxis::SetMinMax(double AMin, double AMax) {
  FAutomatic = false;
  FMinimum = AMin;
  FMaximum = AMax;
  Repaint();
}
void TChartAxis::SetIncrement(double Value) {
  // A negative increment is stored as 0, which StepOf reads as no fixed step and answers with a
  // 1-2-5 step.
  FIncrement = std::max(0.0, Value);
  Repaint();
}
void TChartAxis::SetLabelsSeparation(int Value) {
  // The separation is a percentage of a label's size kept clear between labels; a negative value
  // is stored as 0.
  FLabelsSeparation = std::max(0, Value);
  Repaint();
}
void TChartAxis::SetDateTimeFormat(AnsiString Value) {
  FDateTimeFormat = Value;
  Repaint();
}
void TChartAxis::SetVisible(bool Value) {
  FVisible = Value;
  Repaint();
}
void TChartAxis::SetLabels(bool Value) {
  FLabels = Value;
  Repaint();
}

// A linear map from value to pixel between FStartPos and FEndPos, which Layout sets. Vertical axes
// start at the bottom row and end at the top, so larger values go up. Example: range 0..100, start
// 200, end 0: value 25 gives 200 + 0.25 * (-200) = 150. A span of zero or less puts every value at
// the start.
double TChartAxis::CalcPos(double Value) const {
  double span = FCalcMax - FCalcMin;
  return span > 0 ? FStartPos + (Value - FCalcMin) / span * (FEndPos - FStartPos) : FStartPos;
}

int TChartAxis::CalcPosValue(double Value) const {
  // Clamped to a million pixels either way before rounding, so a value far outside the range still
  // yields an int the drawing calls can take.
  return static_cast<int>(std::lround(std::clamp(CalcPos(Value), -1e6, 1e6)));
}

double TChartAxis::CalcPosPoint(int Pixel) const {
  // The inverse of CalcPos; on an axis of zero length every pixel reads as the minimum.
  if (FEndPos == FStartPos) return FCalcMin;
  return FCalcMin + static_cast<double>(Pixel - FStartPos) / (FEndPos - FStartPos) * (FCalcMax - FCalcMin);
}

PUBLISHED(TChartTitle) {
  published.Object("Font", &TChartTitle::Font)
      .Object("Text", &TChartTitle::Text)
      .Bool("Visible", &TChartTitle::GetVisible, &TChartTitle::SetVisible, true);
}

// The title owns the string list and the font; any edit of either repaints the chart.
TChartTitle::TChartTitle(TChart* AChart) : TChartPart(AChart), Text(new TStringList), Font(new TFont) {
  SetChartFont(Font);
  // Blue only here; every other chart font stays black.
  Font->SetColor(clBlue);
  static_cast<TStringList*>(Text)->OnChange = [this](TObject*) { Repaint(); };
  Font->OnChange = [this](TObject*) { Repaint(); };
}
TChartTitle::~TChartTitle() {
  delete Text;
  delete Font;
}
void TChartTitle::SetVisible(bool Value) {
  FVisible = Value;
  Repaint();
}

PUBLISHED(TChartLegend) {
  published.Enum("Alignment", &TChartLegend::GetAlignment, &TChartLegend::SetAlignment, laRight, kLegendAlignNames())
      .Object("Font", &TChartLegend::Font)
      .Object("Frame", &TChartLegend::Frame)
      .Int("ShadowSize", &TChartLegend::GetShadowSize, &TChartLegend::SetShadowSize, 3)
      .Bool("Visible", &TChartLegend::GetVisible, &TChartLegend::SetVisible, true);
}

// The legend owns its frame pen and font and deletes them in the destructor.
TChartLegend::TChartLegend(TChart* AChart) : TChartPart(AChart), Frame(new TChartPen), Font(new TFont) {
  SetChartFont(Font);
  Frame->OnChange = [this](TObject*) { Repaint(); };
  Font->OnChange = [this](TObject*) { Repaint(); };
}
TChartLegend::~TChartLegend() {
  delete Frame;
  delete Font;
}
void TChartLegend::SetVisible(bool Value) {
  FVisible = Value;
  Repaint();
}
void TChartLegend::SetAlignment(TLegendAlignment Value) {
  FAlignment = Value;
  Repaint();
}
void TChartLegend::SetShadowSize(int Value) {
  // A negative size is stored as 0, which DrawLegend reads as no shadow.
  FShadowSize = std::max(0, Value);
  Repaint();
}

PUBLISHED(TChartWall) {
  published.Ident("Color", "TColor", &TChartWall::GetColor, &TChartWall::SetColor, clWhite)
      .Object("Pen", &TChartWall::Pen)
      .Bool("Transparent", &TChartWall::GetTransparent, &TChartWall::SetTransparent, false);
}

// The wall owns its pen, which DrawLegend does not use but Paint draws as the plot frame.
TChartWall::TChartWall(TChart* AChart) : TChartPart(AChart), Pen(new TChartPen) {
  Pen->OnChange = [this](TObject*) { Repaint(); };
}
TChartWall::~TChartWall() { delete Pen; }
void TChartWall::SetTransparent(bool Value) {
  FTransparent = Value;
  Repaint();
}
void TChartWall::SetColor(TColor Value) {
  FColor = Value;
  Repaint();
}

// ---- Values and series ----------------------------------------------------------------------
PUBLISHED(TChartValueList) {
  published.Bool("DateTime", &TChartValueList::GetDateTime, &TChartValueList::SetDateTime, false)
      .String("Name", &TChartValueList::GetName, &TChartValueList::SetName)
      .Enum("Order", &TChartValueList::GetOrder, &TChartValueList::SetOrder, loNone, kOrderNames());
}

// Delete and SetDateTime call into FOwner without a null test, so a list needs its series as
// owner.
TChartValueList::TChartValueList(TChartSeries* AOwner, const AnsiString& AName) : FOwner(AOwner), FName(AName) {}

// An index outside 0..Count()-1 throws EListError naming the index.
double TChartValueList::GetValue(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FValues[static_cast<size_t>(Index)];
}

double TChartValueList::MinValue() const {
  // An empty list reads as 0 for both its minimum and maximum.
  return FValues.empty() ? 0 : *std::min_element(FValues.begin(), FValues.end());
}

double TChartValueList::MaxValue() const {
  return FValues.empty() ? 0 : *std::max_element(FValues.begin(), FValues.end());
}

void TChartValueList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  // Only this list loses the value; the other value list keeps its entry, so X and Y may differ in
  // length until the next AddXY evens them out.
  FValues.erase(FValues.begin() + Index);
  // The series then decides whether the point's label and colour go too.
  FOwner->ValueDeleted(Index);
}

void TChartValueList::SetDateTime(bool Value) {
  FDateTime = Value;
  // Repaints through the series, since this flag switches the axes of that series to date-and-time
  // labels.
  FOwner->Repaint();
}

PUBLISHED(TSeriesMarks) { published.Bool("Visible", &TSeriesMarks::GetVisible, &TSeriesMarks::SetVisible, false); }

PUBLISHED(TChartSeries) {
  published.Bool("Active", &TChartSeries::GetActive, &TChartSeries::SetActive, true)
      .Enum("HorizAxis", &TChartSeries::GetHorizAxis, &TChartSeries::SetHorizAxis, aBottomAxis, kHorizAxisNames())
      .Object("Marks", &TChartSeries::Marks)
      .Component("ParentChart", &TChartSeries::GetParentChart, &TChartSeries::SetParentChart)
      .Ident("SeriesColor", "TColor", &TChartSeries::GetSeriesColor, &TChartSeries::SetSeriesColor)
      .Bool("ShowInLegend", &TChartSeries::GetShowInLegend, &TChartSeries::SetShowInLegend, true)
      .String("Title", &TChartSeries::GetTitle, &TChartSeries::SetTitle)
      .Enum("VertAxis", &TChartSeries::GetVertAxis, &TChartSeries::SetVertAxis, aLeftAxis, kVertAxisNames())
      .Object("XValues", &TChartSeries::XValues)
      .Object("YValues", &TChartSeries::YValues);
}

// Both value lists get this series as owner, so their deletions reach ValueDeleted.
TChartSeries::TChartSeries(TComponent* AOwner)
    : TComponent(AOwner),
      XValues(new TChartValueList(this, "X")),
      YValues(new TChartValueList(this, "Y")),
      Marks(new TSeriesMarks) {}

TChartSeries::~TChartSeries() {
  // Leaving the chart first takes the series off the chart's list and free notifications, so the
  // chart keeps no pointer to it.
  SetParentChart(nullptr);
  delete XValues;
  delete YValues;
  delete Marks;
}

void TChartSeries::SetParentChart(TChart* Value) {
  // The old chart forgets the series before the new one takes it; the free notification lets
  // Notification clear FParentChart when the chart is destroyed first.
  if (FParentChart == Value) return;
  if (FParentChart) {
    FParentChart->SeriesRemoved(this);
    FParentChart->RemoveFreeNotification(this);
  }
  FParentChart = Value;
  if (Value) {
    Value->SeriesAdded(this);
    Value->FreeNotification(this);
  }
}

void TChartSeries::SetParentComponent(TComponent* Value) {
  // Only a TChart can be the parent in a form description; any other parent is ignored.
  if (auto* c = dynamic_cast<TChart*>(Value)) SetParentChart(c);
}

TComponent* TChartSeries::GetParentComponent() const { return FParentChart; }

void TChartSeries::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The chart is going away: the series leaves its list and drops the pointer, so the destructor's
  // SetParentChart(nullptr) later finds nothing to do.
  if (Operation == opRemove && AComponent == FParentChart) {
    FParentChart->SeriesRemoved(this);
    FParentChart = nullptr;
  }
}

void TChartSeries::SetTitle(AnsiString Value) {
  FTitle = Value;
  Repaint();
}
void TChartSeries::SetSeriesColor(TColor Value) {
  FSeriesColor = Value;
  Repaint();
}
void TChartSeries::SetActive(bool Value) {
  FActive = Value;
  Repaint();
}
void TChartSeries::SetShowInLegend(bool Value) {
  FShowInLegend = Value;
  Repaint();
}
void TChartSeries::SetVertAxis(TVertAxis Value) {
  FVertAxis = Value;
  Repaint();
}
void TChartSeries::SetHorizAxis(THorizAxis Value) {
  FHorizAxis = Value;
  Repaint();
}

void TChartSeries::Repaint() {
  // While the series is on no chart, its changes are only stored.
  if (FParentChart) FParentChart->Invalidate();
}

int TChartSeries::AddXY(double X, double Y, const AnsiString& Label, TColor Color) {
  std::vector<double>& xs = XValues->FValues;
  size_t at = xs.size();
  // On an ordered list a value that would break the order is placed with upper_bound, after any
  // equal values: xs {1,3,5} and X 3 give index 2 and {1,3,3,5}. A value that keeps the order, or
  // any value on an unordered list, is appended.
  if (XValues->FOrder == loAscending && !xs.empty() && X < xs.back())
    at = static_cast<size_t>(std::upper_bound(xs.begin(), xs.end(), X) - xs.begin());
  else if (XValues->FOrder == loDescending && !xs.empty() && X > xs.back())
    at = static_cast<size_t>(std::upper_bound(xs.begin(), xs.end(), X, std::greater<double>()) - xs.begin());
  // The lists stay of one length even after single values were deleted from one of them.
  size_t n = std::min({xs.size(), YValues->FValues.size(), FLabels.size(), FColors.size()});
  // Trimming to the shortest length drops the values a single-list delete left behind, so the four
  // lists stay aligned by index.
  xs.resize(n);
  YValues->FValues.resize(n);
  FLabels.resize(n);
  FColors.resize(n);
  // The position was found in the untrimmed X list and can lie past the trimmed end.
  at = std::min(at, n);
  xs.insert(xs.begin() + static_cast<long>(at), X);
  YValues->FValues.insert(YValues->FValues.begin() + static_cast<long>(at), Y);
  FLabels.insert(FLabels.begin() + static_cast<long>(at), Label);
  FColors.insert(FColors.begin() + static_cast<long>(at), Color);
  Repaint();
  return static_cast<int>(at);
}

int TChartSeries::AddY(double Y, const AnsiString& Label, TColor Color) {
  // The X value is the current Count(), so points added by AddY alone get X 0, 1, 2 and so on.
  return AddXY(static_cast<double>(Count()), Y, Label, Color);
}

void TChartSeries::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  // Each list is erased only where it is long enough, since earlier single-list deletes may have
  // left them of different lengths.
  auto drop = [Index](auto& v) {
    if (Index < static_cast<int>(v.size())) v.erase(v.begin() + Index);
  };
  drop(XValues->FValues);
  drop(YValues->FValues);
  drop(FLabels);
  drop(FColors);
  Repaint();
}

void TChartSeries::Clear() {
  XValues->FValues.clear();
  YValues->FValues.clear();
  FLabels.clear();
  FColors.clear();
  Repaint();
}

void TChartSeries::ValueDeleted(int Index) {
  // The label and colour at Index go only once both value lists have lost the point. Example:
  // three points; deleting index 1 from X leaves X 2, Y 3, and the three labels stay (3 is not
  // above 3); deleting index 1 from Y as well makes the longer list 2, and label 1 goes.
  size_t n = std::max(XValues->FValues.size(), YValues->FValues.size());
  if (FLabels.size() > n && Index < static_cast<int>(FLabels.size())) FLabels.erase(FLabels.begin() + Index);
  if (FColors.size() > n && Index < static_cast<int>(FColors.size())) FColors.erase(FColors.begin() + Index);
  Repaint();
}

AnsiString TChartSeries::PointLabel(int Index) const {
  // An index without a label reads as an empty text.
  return Index >= 0 && Index < static_cast<int>(FLabels.size()) ? FLabels[static_cast<size_t>(Index)] : AnsiString();
}

TColor TChartSeries::PointColor(int Index) const {
  // A point with no colour entry, or with clTeeColor, takes the series colour.
  TColor c = Index >= 0 && Index < static_cast<int>(FColors.size()) ? FColors[static_cast<size_t>(Index)] : clTeeColor;
  return c == clTeeColor ? FSeriesColor : c;
}

void TChartSeries::DrawLegendMark(TCanvas* Canvas, const TRect& Rect) {
  // The base legend mark is a rectangle filled with the series colour; TFastLineSeries draws a
  // line instead.
  Canvas->Brush->Style = bsSolid;
  Canvas->Brush->Color = FSeriesColor;
  Canvas->FillRect(Rect);
}

PUBLISHED(TFastLineSeries) { published.Object("LinePen", &TFastLineSeries::LinePen); }

TFastLineSeries::TFastLineSeries(TComponent* AOwner) : TChartSeries(AOwner), LinePen(new TChartPen) {
  // The pen starts in the series colour, and SetSeriesColor keeps the two together.
  LinePen->SetColor(FSeriesColor);
  LinePen->OnChange = [this](TObject*) { Repaint(); };
}

TFastLineSeries::~TFastLineSeries() { delete LinePen; }

void TFastLineSeries::SetSeriesColor(TColor Value) {
  TChartSeries::SetSeriesColor(Value);
  LinePen->SetColor(Value);
}

// Every line series is drawn against the bottom axis; only its vertical axis follows its own
// setting.
void TFastLineSeries::DrawSeries(TCanvas* Canvas, const TRect& PlotRect) {
  TChart* ch = FParentChart;
  if (!ch || !LinePen->GetVisible()) return;
  TChartAxis* h = ch->BottomAxis;
  TChartAxis* v = ch->VertAxisOf(this);
  const std::vector<double>& xs = XValues->FValues;
  const std::vector<double>& ys = YValues->FValues;
  const size_t n = std::min(xs.size(), ys.size());
  Canvas->Pen->Assign(LinePen);
  // The pen keeps LinePen's style and width but always takes the series colour.
  Canvas->Pen->SetColor(FSeriesColor);
  // The plot rectangle's right and bottom edges are exclusive, so the clip box ends one pixel
  // inside them.
  const double l = PlotRect.Left, t = PlotRect.Top, r = PlotRect.Right - 1, b = PlotRect.Bottom - 1;
  // Many points share a pixel column when the series is long: the segments that stay in one
  // column are gathered into one vertical stroke over the rows they cover, drawn once.
  bool column = false;
  int colX = 0, colTop = 0, colBottom = 0;
  bool havePen = false;
  int penX = 0, penY = 0;  // where the last segment ended
  auto flushColumn = [&] {
    if (!column) return;
    Canvas->MoveTo(colX, colTop);
    // One past the lowest row, since LineTo leaves out its end point.
    Canvas->LineTo(colX, colBottom + 1);
    column = false;
  };
  auto segment = [&](int x0, int y0, int x1, int y1) {
    // True when this segment starts on the pixel where the previous one ended.
    const bool continues = havePen && penX == x0 && penY == y0;
    if (x0 == x1) {
      // A vertical segment extends the open column only when it is in the same column and joins
      // on; otherwise the open column is drawn and a new one begins at this start.
      if (!(column && continues && colX == x0)) {
        flushColumn();
        column = true;
        colX = x0;
        colTop = colBottom = y0;
      }
      colTop = std::min(colTop, y1);
      colBottom = std::max(colBottom, y1);
    } else {
      flushColumn();
      Canvas->MoveTo(x0, y0);
      // The end point is left out by LineTo: the next segment starts there.
      Canvas->LineTo(x1, y1);
    }
    havePen = true;
    penX = x1;
    penY = y1;
  };
  double px = 0, py = 0;
  for (size_t i = 0; i < n; ++i) {
    const double x1 = h->CalcPos(xs[i]), y1 = v->CalcPos(ys[i]);
    // The first point pairs with itself, a zero-length segment, so a series of one point still
    // gives a one-pixel column.
    double x0 = i > 0 ? px : x1, y0 = i > 0 ? py : y1;
    // The previous position is kept even when the segment below is skipped.
    px = x1;
    py = y1;
    double cx0 = x0, cy0 = y0, cx1 = x1, cy1 = y1;
    // A non-finite position skips the segment; since px and py have already taken it, the
    // following segment is skipped as well, so both segments at that point leave a gap.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) continue;
    if (!ClipSegment(cx0, cy0, cx1, cy1, l, t, r, b)) continue;
    const int ix0 = static_cast<int>(std::lround(cx0)), iy0 = static_cast<int>(std::lround(cy0));
    const int ix1 = static_cast<int>(std::lround(cx1)), iy1 = static_cast<int>(std::lround(cy1));
    segment(ix0, iy0, ix1, iy1);
    // The last point still shows.
    if (i == n - 1 && ix0 != ix1) segment(ix1, iy1, ix1, iy1);
  }
  // The column still open after the last point is drawn here.
  flushColumn();
}

void TFastLineSeries::DrawLegendMark(TCanvas* Canvas, const TRect& Rect) {
  Canvas->Pen->Assign(LinePen);
  Canvas->Pen->SetColor(FSeriesColor);
  // The legend mark of a line series is a horizontal stroke through the middle of the mark's box.
  int y = (Rect.Top + Rect.Bottom) / 2;
  Canvas->MoveTo(Rect.Left, y);
  Canvas->LineTo(Rect.Right, y);
}

// ---- TChart ---------------------------------------------------------------------------------
PUBLISHED(TChart) {
  published.Object("BackWall", &TChart::BackWall)
      .Object("Title", &TChart::Title)
      .Object("Legend", &TChart::Legend)
      .Object("BottomAxis", &TChart::BottomAxis)
      .Object("LeftAxis", &TChart::LeftAxis)
      .Object("RightAxis", &TChart::RightAxis)
      .Int("MarginBottom", &TChart::GetMarginBottom, &TChart::SetMarginBottom, 4)
      .Int("MarginLeft", &TChart::GetMarginLeft, &TChart::SetMarginLeft, 3)
      .Int("MarginRight", &TChart::GetMarginRight, &TChart::SetMarginRight, 3)
      .Int("MarginTop", &TChart::GetMarginTop, &TChart::SetMarginTop, 4)
      .Bool("View3D", &TChart::GetView3D, &TChart::SetView3D, true)
      .Bool("View3DWalls", &TChart::GetView3DWalls, &TChart::SetView3DWalls, true)
      .Enum("BevelInner", &TChart::GetBevelInner, &TChart::SetBevelInner, bvNone, kBevelNames())
      .Enum("BevelOuter", &TChart::GetBevelOuter, &TChart::SetBevelOuter, bvRaised, kBevelNames())
      .Publish("Align")
      .Publish("Anchors")
      .Publish("Enabled")
      .Publish("Visible")
      .Publish("Color")
      .Publish("Font")
      .Publish("ParentColor")
      .Publish("ParentFont")
      .Publish("PopupMenu")
      .Publish("ShowHint")
      .Publish("TabOrder")
      .Publish("OnClick")
      .Publish("OnDblClick")
      .Publish("OnMouseDown")
      .Publish("OnMouseMove")
      .Publish("OnMouseUp")
      .Publish("OnResize");
}

// The chart owns its title, legend, three axes and back wall and deletes them with itself; it
// starts 400 by 250 pixels on button face.
TChart::TChart(TComponent* AOwner)
    : TCustomControl(AOwner),
      Title(new TChartTitle(this)),
      Legend(new TChartLegend(this)),
      BottomAxis(new TChartAxis(this, true, false)),
      LeftAxis(new TChartAxis(this, false, false)),
      RightAxis(new TChartAxis(this, false, true)) ,
      BackWall(new TChartWall(this)) {
  FColor = clBtnFace;
  // Paint fills the whole client area first, so nothing behind the chart needs drawing.
  ControlStyle << csOpaque;
  SetBounds(0, 0, 400, 250);
}

TChart::~TChart() {
  // Each series' chart pointer is cleared directly rather than through SetParentChart, so no
  // series calls back into this chart while it is destroyed; the series stay alive on no chart.
  for (TChartSeries* s : std::vector<TChartSeries*>(FSeries)) {
    s->FParentChart = nullptr;
    RemoveFreeNotification(s);
  }
  FSeries.clear();
  delete Title;
  delete Legend;
  delete BottomAxis;
  delete LeftAxis;
  delete RightAxis;
  delete BackWall;
}

TChartSeries* TChart::Series(int Index) const {
  // An index outside 0..SeriesCount()-1 throws EListError naming the index.
  if (Index < 0 || Index >= SeriesCount()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FSeries[static_cast<size_t>(Index)];
}

void TChart::SeriesAdded(TChartSeries* S) {
  // Adding a series that is already on the list changes nothing but the repaint.
  if (std::find(FSeries.begin(), FSeries.end(), S) == FSeries.end()) FSeries.push_back(S);
  Invalidate();
}

void TChart::SeriesRemoved(TChartSeries* S) {
  FSeries.erase(std::remove(FSeries.begin(), FSeries.end(), S), FSeries.end());
  Invalidate();
}

void TChart::SetView3D(bool Value) {
  FView3D = Value;
  Invalidate();
}
void TChart::SetView3DWalls(bool Value) {
  FView3DWalls = Value;
  Invalidate();
}
void TChart::SetBevelOuter(TBevelCut Value) {
  FBevelOuter = Value;
  Invalidate();
}
void TChart::SetBevelInner(TBevelCut Value) {
  FBevelInner = Value;
  Invalidate();
}
void TChart::SetMarginLeft(int Value) {
  // Margins are percentages clamped to 0..100 and kept as left, top, right, bottom in
  // FMargins[0..3], the order Layout and Paint read them in.
  FMargins[0] = std::clamp(Value, 0, 100);
  Invalidate();
}
void TChart::SetMarginTop(int Value) {
  FMargins[1] = std::clamp(Value, 0, 100);
  Invalidate();
}
void TChart::SetMarginRight(int Value) {
  FMargins[2] = std::clamp(Value, 0, 100);
  Invalidate();
}
void TChart::SetMarginBottom(int Value) {
  FMargins[3] = std::clamp(Value, 0, 100);
  Invalidate();
}

TChartAxis* TChart::VertAxisOf(const TChartSeries* S) const {
  // Any setting but aRightAxis, aBothVertAxis included, draws against the left axis.
  return S->GetVertAxis() == aRightAxis ? RightAxis : LeftAxis;
}

bool TChart::AxisInUse(const TChartAxis* Axis) const {
  for (TChartSeries* s : FSeries) {
    if (!s->GetActive()) continue;
    // The horizontal axis is in use whenever any series is active; a vertical axis only when an
    // active series is drawn against it.
    if (Axis->Horizontal() || VertAxisOf(s) == Axis) return true;
  }
  return false;
}

// Example: data 10..40 give 10..40; Automatic off with Maximum above Minimum fixes the range
// whatever the data; no finite data gives 0..Increment, or 0..1; with Automatic on, an end whose
// AutomaticMinimum or AutomaticMaximum is off takes Minimum or Maximum.
void TChart::RangeOf(TChartAxis* Axis, double& Lo, double& Hi) const {
  bool any = false;
  double dlo = 0, dhi = 0;
  for (TChartSeries* s : FSeries) {
    if (!s->GetActive()) continue;
    if (!Axis->Horizontal() && VertAxisOf(s) != Axis) continue;
    TChartValueList* v = Axis->Horizontal() ? s->XValues : s->YValues;
    for (int i = 0; i < v->Count(); ++i) {
      double x = v->FValues[static_cast<size_t>(i)];
      // Infinite and NaN values take no part in the range.
      if (!std::isfinite(x)) continue;
      if (!any) dlo = dhi = x;
      dlo = std::min(dlo, x);
      dhi = std::max(dhi, x);
      any = true;
    }
  }
  // A fixed range is used only when it is ordered; otherwise the data range found above stands,
  // and the Automatic ends below are skipped.
  if (!Axis->FAutomatic && Axis->FMaximum > Axis->FMinimum) {
    Lo = Axis->FMinimum;
    Hi = Axis->FMaximum;
    return;
  }
  if (!any) {
    dlo = 0;
    dhi = Axis->FIncrement > 0 ? Axis->FIncrement : 1;
  }
  if (Axis->FAutomatic) {
    if (!Axis->FAutomaticMinimum) dlo = Axis->FMinimum;
    if (!Axis->FAutomaticMaximum) dhi = Axis->FMaximum;
  }
  if (!(dhi > dlo)) {
    // One value (or a reversed fixed end): a range of one step around it.
    double half = Axis->FIncrement > 0 ? Axis->FIncrement : (dlo != 0 ? std::fabs(dlo) * 0.1 : 1);
    dlo -= half;
    dhi = dlo + 2 * half;
  }
  Lo = dlo;
  Hi = dhi;
}

bool TChart::IsDateTimeAxis(const TChartAxis* Axis) const {
  // An axis shows dates and times when any active series drawn against it has the matching value
  // list marked DateTime.
  for (TChartSeries* s : FSeries)
    if (s->GetActive() && (Axis->Horizontal() ? s->XValues : s->YValues)->GetDateTime() &&
        (Axis->Horizontal() || VertAxisOf(s) == Axis))
      return true;
  return false;
}

namespace {
// The smallest of 1, 2, 5, 10, 20, 50 ... times Base that is not below Need.
double NiceMultiple(double Base, double Need) {
  // Example: Base 1, Need 3.4: mag 1, and 1 and 2 fall short, so 5. Base 0.25, Need 3: mag 10, 2.5
  // falls short, so 5. The small tolerance lets a Need equal to a candidate, up to rounding,
  // choose it.
  if (!(Need > Base)) return Base;
  double mag = std::pow(10.0, std::floor(std::log10(Need / Base)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (Base * m * mag >= Need * (1 - 1e-12)) return Base * m * mag;
  return Base * 10 * mag;
}

// Whole clock steps in days, so that date-and-time labels fall on round times.
double ClockStep(double Need) {
  static const double kSeconds[] = {1,    2,    5,     10,    15,    30,    60,    120,   300,
                                    600,  900,  1800,  3600,  7200,  10800, 21600, 43200, 86400};
  // Steps run from one second to one day; beyond a day whole days are used with 1-2-5 steps.
  for (double s : kSeconds)
    if (s / 86400 >= Need * (1 - 1e-12)) return s / 86400;
  return NiceMultiple(1, Need);
}
}  // namespace

double TChart::StepOf(TChartAxis* Axis, int Room, int LabelSize) const {
  double range = Axis->FCalcMax - Axis->FCalcMin;
  if (!(range > 0)) return 1;
  // The pixels one label takes, its separation included. Example: range 100, Room 200, LabelSize
  // 13, separation 10: need 14.3 and raw 7.15 values per label, so NiceMultiple(1, 7.15) gives a
  // step of 10.
  double need = LabelSize * (1.0 + Axis->FLabelsSeparation / 100.0);
  // With no room, or no label size, one step covers the whole range.
  if (Room <= 0 || need <= 0) return range;
  double raw = range * need / Room;
  // On date-and-time axes Increment acts only as the smallest step allowed.
  if (IsDateTimeAxis(Axis)) return ClockStep(std::max(raw, Axis->FIncrement));
  if (Axis->FIncrement > 0) return NiceMultiple(Axis->FIncrement, raw);
  return NiceMultiple(std::pow(10.0, std::floor(std::log10(raw))), raw);
}

AnsiString TChart::LabelOf(const TChartAxis* Axis, double Value, double Step) const {
  if (IsDateTimeAxis(Axis)) {
    AnsiString fmt = Axis->FDateTimeFormat;
    // With no format set, steps of a day or more show the date and shorter steps the time.
    if (fmt.IsEmpty()) fmt = Step >= 1 ? "ddddd" : "tt";
    return FormatDateTime(fmt, TDateTime(Value));
  }
  // Rounding noise near zero, such as 0.1 * 3 - 0.3, is shown as 0 rather than as a tiny number.
  if (std::fabs(Value) < Step * 1e-9) Value = 0;
  return FormatFloat("#,##0.###", Value);
}

namespace {
// The values of an axis's labels: multiples of Step within its range.
std::vector<double> Ticks(double Lo, double Hi, double Step) {
  std::vector<double> v;
  if (!(Step > 0) || !(Hi >= Lo)) return v;
  // Example: Lo 0.3, Hi 2.1, Step 0.5: first is ceil(0.6) * 0.5 = 0.5, then 1, 1.5 and 2; 2.5
  // passes Hi. The 1e-9 tolerances keep a tick on an end that division puts a hair past it, and
  // the loop stops at 1000 ticks.
  double first = std::ceil(Lo / Step - 1e-9) * Step;
  for (int i = 0; i < 1000; ++i) {
    double x = first + i * Step;
    if (x > Hi + Step * 1e-9) break;
    v.push_back(x);
  }
  return v;
}
}  // namespace

void TChart::PlaceLabels(TChartAxis* Axis) const {
  std::vector<TChartAxis::TAxisLabel>& labels = Axis->FCalcLabels;
  labels.clear();
  if (!Axis->FLabels) return;
  const double lo = Axis->FCalcMin, hi = Axis->FCalcMax, step = Axis->FCalcStep;
  const std::vector<double> ticks = Ticks(lo, hi, step);
  // Two or more whole steps fit: each gets a label.
  if (ticks.size() >= 2) {
    for (double v : ticks) labels.push_back({v, LabelOf(Axis, v, step)});
    return;
  }
  // A range shorter than two whole steps (two readings a few seconds apart on a time axis
  // stepping by 15 seconds) would show one label or none, and the axis would tell nothing
  // of where the points lie. Its ends are labelled instead, in the same format; a whole step
  // between them keeps its label where it clears both, and the last end gives way to the
  // first when the axis is too short for both.
  TFont* f = Axis->LabelsFont;
  const int th = TextH(f);
  const double apart = 1.0 + Axis->FLabelsSeparation / 100.0;
  auto size = [&](const TChartAxis::TAxisLabel& l) { return Axis->FHorizontal ? TextW(f, l.Text) : th; };
  auto clear = [&](const TChartAxis::TAxisLabel& a, const TChartAxis::TAxisLabel& b) {
    // Two labels clear each other when their centres lie at least half their summed sizes apart,
    // widened by the separation percentage.
    return std::fabs(Axis->CalcPos(a.Value) - Axis->CalcPos(b.Value)) >= (size(a) + size(b)) / 2.0 * apart;
  };
  const TChartAxis::TAxisLabel first{lo, LabelOf(Axis, lo, step)}, last{hi, LabelOf(Axis, hi, step)};
  labels.push_back(first);
  for (double v : ticks) {
    TChartAxis::TAxisLabel whole{v, LabelOf(Axis, v, step)};
    if (clear(first, whole) && clear(whole, last)) labels.push_back(whole);
  }
  if (clear(first, last)) labels.push_back(last);
}

// The order matters: the vertical axes' width depends on their labels, which depend on the plot's
// height, so the bottom axis reserves its height from its font alone first; the bottom axis's step
// is taken once the width is final.
void TChart::Layout() {
  TRect r = ClientRect();
  // Each bevel takes one pixel on every side.
  if (FBevelOuter != bvNone) r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  if (FBevelInner != bvNone) r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  int w = r.Width(), h = r.Height();
  // Margins are percentages of the size left inside the bevels: 400 pixels wide with a left margin
  // of 3 gives 12.
  r = TRect(r.Left + w * FMargins[0] / 100, r.Top + h * FMargins[1] / 100, r.Right - w * FMargins[2] / 100,
            r.Bottom - h * FMargins[3] / 100);
  if (Title->GetVisible() && Title->Text->Count() > 0) r.Top += Title->Text->Count() * TextH(Title->Font) + 4;

  FLegendRect = TRect();
  if (Legend->GetVisible()) {
    // The legend band is one text line high plus 6 pixels.
    int lh = TextH(Legend->Font) + 6;
    int lw = 0;
    for (TChartSeries* s : FSeries)
      if (s->GetActive() && s->GetShowInLegend()) lw = std::max(lw, TextW(Legend->Font, s->GetTitle()) + 32);
    switch (Legend->GetAlignment()) {
      case laBottom: FLegendRect = TRect(r.Left, r.Bottom - lh, r.Right, r.Bottom); r.Bottom -= lh + 4; break;
      case laTop: FLegendRect = TRect(r.Left, r.Top, r.Right, r.Top + lh); r.Top += lh + 4; break;
      case laLeft: FLegendRect = TRect(r.Left, r.Top, r.Left + lw, r.Bottom); r.Left += lw + 4; break;
      case laRight: FLegendRect = TRect(r.Right - lw, r.Top, r.Right, r.Bottom); r.Right -= lw + 4; break;
    }
  }

  // The bottom axis's room depends only on its font; the vertical axes' on their labels.
  auto shows = [this](TChartAxis* a) { return a->FVisible && (a != RightAxis || AxisInUse(a)); };
  if (shows(BottomAxis)) {
    int need = kTickLength + kLabelGap + (BottomAxis->FLabels ? TextH(BottomAxis->LabelsFont) : 0);
    if (!BottomAxis->Title->GetCaption().IsEmpty()) need += TextH(BottomAxis->Title->Font) + kLabelGap;
    r.Bottom -= need;
  }
  for (TChartAxis* a : {LeftAxis, RightAxis}) {
    // Range, step and labels are worked out even for a hidden axis, so CalcPos, the grid and the
    // series drawing still have them.
    RangeOf(a, a->FCalcMin, a->FCalcMax);
    a->FStartPos = r.Bottom - 1;
    a->FEndPos = r.Top;
    a->FCalcStep = StepOf(a, r.Height(), TextH(a->LabelsFont));
    PlaceLabels(a);
    if (!shows(a)) continue;
    int widest = 0;
    for (const TChartAxis::TAxisLabel& l : a->FCalcLabels) widest = std::max(widest, TextW(a->LabelsFont, l.Text));
    int need = kTickLength + kLabelGap + widest;
    if (!a->Title->GetCaption().IsEmpty()) need += TextH(a->Title->Font) + kLabelGap;
    if (a == LeftAxis) r.Left += need;
    else r.Right -= need;
  }
  // The plot area keeps at least one pixel each way.
  if (r.Right <= r.Left) r.Right = r.Left + 1;
  if (r.Bottom <= r.Top) r.Bottom = r.Top + 1;
  RangeOf(BottomAxis, BottomAxis->FCalcMin, BottomAxis->FCalcMax);
  BottomAxis->FStartPos = r.Left;
  BottomAxis->FEndPos = r.Right - 1;
  BottomAxis->FCalcStep = BottomStep(BottomAxis, r.Width());
  PlaceLabels(BottomAxis);
  // Set again because the clamp above may have moved the bottom edge after the first loop set
  // them.
  for (TChartAxis* a : {LeftAxis, RightAxis}) {
    a->FStartPos = r.Bottom - 1;
    a->FEndPos = r.Top;
  }
  FChartRect = r;
}

double TChart::BottomStep(TChartAxis* Axis, int Room) const {
  // Wide enough for the widest label of a first guess.
  TFont* f = Axis->LabelsFont;
  // Two passes: a first step from the width of a time-sized sample label, then the real labels at
  // that step are measured and the step is taken again from the widest.
  double guess = StepOf(Axis, Room, TextW(f, "00:00:00"));
  int widest = 0;
  if (Axis->FLabels)
    for (double v : Ticks(Axis->FCalcMin, Axis->FCalcMax, guess)) widest = std::max(widest, TextW(f, LabelOf(Axis, v, guess)));
  // Without labels the width is 0, and 1 is passed so StepOf still returns a step.
  return StepOf(Axis, Room, std::max(widest, 1));
}

void TChart::DrawAxis(TCanvas* C, TChartAxis* Axis) {
  TRect pr = FChartRect;
  TFont* f = Axis->LabelsFont;
  // Without labels the ticks still mark the whole steps.
  std::vector<TChartAxis::TAxisLabel> marks = Axis->FCalcLabels;
  if (!Axis->FLabels)
    for (double v : Ticks(Axis->FCalcMin, Axis->FCalcMax, Axis->FCalcStep)) marks.push_back({v, AnsiString()});
  C->Font->Assign(f);
  C->Brush->Style = bsClear;
  C->Pen->Assign(Axis->Axis);
  int th = TextH(f);
  int extent = 0;
  for (const TChartAxis::TAxisLabel& l : marks) {
    int p = Axis->CalcPosValue(l.Value);
    const AnsiString& text = l.Text;
    int tw = text.IsEmpty() ? 0 : C->TextWidth(text);
    if (Axis->FHorizontal) {
      C->MoveTo(p, pr.Bottom);
      C->LineTo(p, pr.Bottom + kTickLength);
      // Labels of the horizontal axis are centred under their ticks.
      if (tw) C->TextOut(p - tw / 2, pr.Bottom + kTickLength + kLabelGap, text);
    } else if (!Axis->FOtherSide) {
      C->MoveTo(pr.Left - 1, p);
      C->LineTo(pr.Left - 1 - kTickLength, p);
      // Left labels end against their tick; right labels start after theirs.
      if (tw) C->TextOut(pr.Left - 1 - kTickLength - kLabelGap - tw, p - th / 2, text);
    } else {
      C->MoveTo(pr.Right, p);
      C->LineTo(pr.Right + kTickLength, p);
      if (tw) C->TextOut(pr.Right + kTickLength + kLabelGap, p - th / 2, text);
    }
    extent = std::max(extent, tw);
  }
  AnsiString title = Axis->Title->GetCaption();
  if (title.IsEmpty()) return;
  C->Font->Assign(Axis->Title->Font);
  int tw = C->TextWidth(title), tth = C->TextHeight(title);
  if (Axis->FHorizontal) {
    C->TextOut((pr.Left + pr.Right - tw) / 2, pr.Bottom + kTickLength + 2 * kLabelGap + th, title);
    return;
  }
  // Vertical titles are turned a quarter: the left one reads upwards, the right one down.
  HDC dc = C->Handle;
  int cy = (pr.Top + pr.Bottom) / 2;
  XFORM xf{};
  if (!Axis->FOtherSide) {
    int x = pr.Left - 1 - kTickLength - kLabelGap - extent - kLabelGap - tth;
    // This transform turns text so it runs upwards from cy + tw/2, centred on the plot, with its
    // height extending rightwards from x up to the gap beyond the widest label.
    xf = XFORM{0, -1, 1, 0, static_cast<float>(x), static_cast<float>(cy + tw / 2)};
  } else {
    int x = pr.Right + kTickLength + kLabelGap + extent + kLabelGap + tth;
    // This transform turns text so it runs downwards from cy - tw/2, with its height extending
    // leftwards from x back to the gap beyond the widest label.
    xf = XFORM{0, 1, -1, 0, static_cast<float>(x), static_cast<float>(cy - tw / 2)};
  }
  // World transforms need GM_ADVANCED; the transform is reset and the old mode restored so later
  // drawing on the canvas is not turned.
  int oldMode = SetGraphicsMode(dc, GM_ADVANCED);
  SetWorldTransform(dc, &xf);
  C->TextOut(0, 0, title);
  ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
  SetGraphicsMode(dc, oldMode);
}

void TChart::DrawLegend(TCanvas* C, const TRect& Area) {
  std::vector<TChartSeries*> shown;
  for (TChartSeries* s : FSeries)
    if (s->GetActive() && s->GetShowInLegend()) shown.push_back(s);
  if (shown.empty() || Area.Width() <= 0) return;
  C->Font->Assign(Legend->Font);
  int th = C->TextHeight("0Wg");
  const int markW = 16, gap = 4, spacing = 12;
  bool across = Legend->GetAlignment() == laBottom || Legend->GetAlignment() == laTop;
  int total = 0;
  for (TChartSeries* s : shown) total += markW + gap + C->TextWidth(s->GetTitle()) + spacing;
  total -= spacing;
  // A top or bottom legend is centred in its band and 8 pixels wider than its entries; a side
  // legend takes the band's width and one text line plus 2 pixels for each entry.
  TRect box = across ? TRect((Area.Left + Area.Right - total) / 2 - 4, Area.Top, (Area.Left + Area.Right + total) / 2 + 4,
                             Area.Bottom)
                     : TRect(Area.Left, Area.Top, Area.Right, Area.Top + static_cast<int>(shown.size()) * (th + 2) + 6);
  if (Legend->Frame->GetVisible()) {
    if (Legend->GetShadowSize() > 0) {
      int s = Legend->GetShadowSize();
      C->Brush->Style = bsSolid;
      C->Brush->Color = clGray;
      // The shadow is the box moved down and right by ShadowSize, filled first so the box covers
      // all but its offset edge.
      C->FillRect(TRect(box.Left + s, box.Top + s, box.Right + s, box.Bottom + s));
    }
    C->Brush->Style = bsSolid;
    C->Brush->Color = clWhite;
    C->Pen->Assign(Legend->Frame);
    C->Rectangle(box);
  }
  C->Brush->Style = bsClear;
  int x = box.Left + 4, y = box.Top + 3;
  for (TChartSeries* s : shown) {
    s->DrawLegendMark(C, TRect(x, y, x + markW, y + th));
    // Font and brush are set again for each entry, since a series' DrawLegendMark may change the
    // canvas.
    C->Font->Assign(Legend->Font);
    C->Brush->Style = bsClear;
    C->TextOut(x + markW + gap, y, s->GetTitle());
    if (across) x += markW + gap + C->TextWidth(s->GetTitle()) + spacing;
    else y += th + 2;
  }
}

// Later steps paint over earlier ones: background, bevel, wall, grid, series, plot frame, axes,
// legend, title.
void TChart::Paint() {
  TCanvas* C = Canvas;
  Layout();
  TRect all = ClientRect();
  C->Brush->Style = bsSolid;
  C->Brush->Color = FColor;
  C->FillRect(all);
  if (FBevelOuter != bvNone) {
    bool raised = FBevelOuter == bvRaised;
    C->Pen->SetWidth(1);
    C->Pen->SetStyle(psSolid);
    C->Pen->SetColor(raised ? clBtnHighlight : clBtnShadow);
    C->MoveTo(0, all.Bottom - 1);
    C->LineTo(0, 0);
    C->LineTo(all.Right - 1, 0);
    C->Pen->SetColor(raised ? clBtnShadow : clBtnHighlight);
    C->LineTo(all.Right - 1, all.Bottom - 1);
    // Ending at -1 draws the pixel at x 0, since LineTo leaves out its end point.
    C->LineTo(-1, all.Bottom - 1);
  }
  TRect pr = FChartRect;
  if (!BackWall->GetTransparent()) {
    C->Brush->Color = BackWall->GetColor();
    C->FillRect(pr);
  }
  // Grid lines: the bottom axis's and one vertical axis's (the left one while it has data).
  TChartAxis* gridV = AxisInUse(RightAxis) && !AxisInUse(LeftAxis) ? RightAxis : LeftAxis;
  for (TChartAxis* a : {BottomAxis, gridV}) {
    if (!a->FVisible || !a->Grid->GetVisible()) continue;
    C->Pen->Assign(a->Grid);
    for (double v : Ticks(a->FCalcMin, a->FCalcMax, a->FCalcStep)) {
      int p = a->CalcPosValue(v);
      if (a->FHorizontal) {
        C->MoveTo(p, pr.Top);
        C->LineTo(p, pr.Bottom);
      } else {
        C->MoveTo(pr.Left, p);
        C->LineTo(pr.Right, p);
      }
    }
  }
  for (TChartSeries* s : FSeries)
    if (s->GetActive()) s->DrawSeries(C, pr);
  // The frame of the plot area.
  if (BackWall->Pen->GetVisible()) {
    C->Pen->Assign(BackWall->Pen);
    C->Brush->Style = bsClear;
    // The frame lies one pixel outside the plot area, so it covers none of the plotted pixels on
    // its edges.
    C->Rectangle(TRect(pr.Left - 1, pr.Top - 1, pr.Right + 1, pr.Bottom + 1));
  }
  for (TChartAxis* a : {BottomAxis, LeftAxis, RightAxis})
    if (a->FVisible && (a != RightAxis || AxisInUse(a))) DrawAxis(C, a);
  if (Legend->GetVisible()) DrawLegend(C, FLegendRect);
  if (Title->GetVisible() && Title->Text->Count() > 0) {
    C->Font->Assign(Title->Font);
    C->Brush->Style = bsClear;
    // The title starts at the top margin, the place Layout reserved for it.
    int y = all.Top + all.Height() * FMargins[1] / 100;
    for (int i = 0; i < Title->Text->Count(); ++i) {
      AnsiString line = Title->Text->Get(i);
      C->TextOut((all.Left + all.Right - C->TextWidth(line)) / 2, y, line);
      y += C->TextHeight(line);
    }
  }
}

void RegisterChartClasses() { RegisterClasses({TChart::StaticClass(), TFastLineSeries::StaticClass()}); }

namespace {
// Initialising this flag registers the chart classes during static initialisation, before any form
// description is read.
const bool registered = (RegisterChartClasses(), true);
}
