// Chart: a small line chart in the manner of the charting components delivered with the
// class library.
//
// TChart            a plot area with a bottom, a left and a right axis (ticks, labels,
//                   grid, titles), a title and a legend, painted through its Canvas.
// TChartSeries      points (X, Y, label, colour) shown against one horizontal and one
//                   vertical axis; a series is placed on its chart by ParentChart (a series
//                   nested in the chart's form description is placed there).
// TFastLineSeries   a series drawn as one line through its points.
//
// X values may be dates and times (days, as TDateTime); the bottom axis then writes its
// labels with DateTimeFormat.
#pragma once
#include <memory>
#include <vector>

#include "Classes.hpp"
#include "Controls.hpp"
#include "ExtCtrls.hpp"
#include "Graphics.hpp"

class TChart;
class TChartSeries;

enum TLegendAlignment { laLeft, laRight, laTop, laBottom };
enum TChartListOrder { loNone, loAscending, loDescending };
enum THorizAxis { aTopAxis, aBottomAxis, aBothHorizAxis };
enum TVertAxis { aLeftAxis, aRightAxis, aBothVertAxis };

// A colour that means "the series' own colour" in AddXY.
constexpr TColor clTeeColor = MakeColor(0x20000000);

// A pen that can be switched off.
class TChartPen : public TPen {
  CLASS_INFO(TChartPen, TPen)

 public:
  TChartPen() = default;
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  void Assign(TPersistent* Source) override;

 private:
  bool FVisible = true;
};

// The pen of an axis's grid lines: gray and dotted unless set otherwise.
class TChartGridPen : public TChartPen {
  CLASS_INFO(TChartGridPen, TChartPen)

 public:
  TChartGridPen();
};

// Something belonging to a chart whose changes repaint it.
class TChartPart : public TPersistent {
  CLASS_INFO(TChartPart, TPersistent)

 public:
  explicit TChartPart(TChart* AChart) : FChart(AChart) {}
  TChart* Chart() const { return FChart; }

 protected:
  void Repaint();
  TChart* FChart;
};

class TChartAxisTitle : public TChartPart {
  CLASS_INFO(TChartAxisTitle, TChartPart)

 public:
  explicit TChartAxisTitle(TChart* AChart);
  ~TChartAxisTitle() override;
  AnsiString GetCaption() const { return FCaption; }
  void SetCaption(AnsiString Value);
  TProp<TChartAxisTitle, AnsiString, &TChartAxisTitle::GetCaption, &TChartAxisTitle::SetCaption> Caption{this};
  TFont* const Font;

 private:
  AnsiString FCaption;
};

class TChartAxis : public TChartPart {
  CLASS_INFO(TChartAxis, TChartPart)

 public:
  TChartAxis(TChart* AChart, bool Horizontal, bool OtherSide);
  ~TChartAxis() override;

  bool Horizontal() const { return FHorizontal; }
  bool OtherSide() const { return FOtherSide; }

  // Automatic: the range follows the data of the series shown on the axis. Otherwise
  // Minimum..Maximum (a range that is empty or reversed falls back to the data's).
  bool GetAutomatic() const { return FAutomatic; }
  void SetAutomatic(bool Value);
  bool GetAutomaticMaximum() const { return FAutomaticMaximum; }
  void SetAutomaticMaximum(bool Value);
  bool GetAutomaticMinimum() const { return FAutomaticMinimum; }
  void SetAutomaticMinimum(bool Value);
  double GetMinimum() const { return FMinimum; }
  void SetMinimum(double Value);
  double GetMaximum() const { return FMaximum; }
  void SetMaximum(double Value);
  // Sets a fixed range (and turns Automatic off).
  void SetMinMax(double AMin, double AMax);
  // The smallest step between labels (0: chosen from the room there is). Steps grow until
  // the labels keep LabelsSeparation percent of their size apart: numbers in 1, 2, 5, 10,
  // 20 ... times the increment, dates and times through whole clock steps (15 and 30
  // seconds, 1, 2, 5, 10, 15 and 30 minutes, 1, 2, 3, 6 and 12 hours, days) not below it.
  double GetIncrement() const { return FIncrement; }
  void SetIncrement(double Value);
  int GetLabelsSeparation() const { return FLabelsSeparation; }
  void SetLabelsSeparation(int Value);
  // The FormatDateTime pattern of labels of date-and-time values (empty: the short date
  // or the long time, as the range needs).
  AnsiString GetDateTimeFormat() const { return FDateTimeFormat; }
  void SetDateTimeFormat(AnsiString Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  bool GetLabels() const { return FLabels; }
  void SetLabels(bool Value);

  TProp<TChartAxis, bool, &TChartAxis::GetAutomatic, &TChartAxis::SetAutomatic> Automatic{this};
  TProp<TChartAxis, double, &TChartAxis::GetMinimum, &TChartAxis::SetMinimum> Minimum{this};
  TProp<TChartAxis, double, &TChartAxis::GetMaximum, &TChartAxis::SetMaximum> Maximum{this};
  TProp<TChartAxis, double, &TChartAxis::GetIncrement, &TChartAxis::SetIncrement> Increment{this};

  TChartAxisTitle* const Title;
  TFont* const LabelsFont;
  TChartGridPen* const Grid;
  TChartPen* const Axis;

  // The range and the pixel span (along the axis) of the last layout.
  double CalcMinimum() const { return FCalcMin; }
  double CalcMaximum() const { return FCalcMax; }
  // The pixel (x for the bottom axis, y for a vertical one) of a value in the last layout.
  int CalcPosValue(double Value) const;
  // The same, unrounded.
  double CalcPos(double Value) const;
  // The value at a pixel in the last layout.
  double CalcPosPoint(int Pixel) const;
  // The step between labels (and grid lines) of the last layout.
  double CalcIncrement() const { return FCalcStep; }
  // A label of the last layout: the value it stands at and its text.
  struct TAxisLabel {
    double Value;
    AnsiString Text;
  };
  // The labels of the last layout, in order along the axis (what a paint draws): the whole
  // steps, or, while fewer than two whole steps fit in the range, its two ends and a whole
  // step between them where it keeps clear of them. Empty when Labels is off.
  const std::vector<TAxisLabel>& CalcLabels() const { return FCalcLabels; }

 private:
  friend class TChart;
  bool FHorizontal;
  bool FOtherSide;
  bool FAutomatic = true;
  bool FAutomaticMaximum = true;
  bool FAutomaticMinimum = true;
  double FMinimum = 0;
  double FMaximum = 0;
  double FIncrement = 0;
  int FLabelsSeparation = 10;
  AnsiString FDateTimeFormat;
  bool FVisible = true;
  bool FLabels = true;
  double FCalcMin = 0, FCalcMax = 1;
  double FCalcStep = 1;
  int FStartPos = 0, FEndPos = 1;  // pixels of CalcMin and CalcMax
  std::vector<TAxisLabel> FCalcLabels;
};

class TChartTitle : public TChartPart {
  CLASS_INFO(TChartTitle, TChartPart)

 public:
  explicit TChartTitle(TChart* AChart);
  ~TChartTitle() override;
  TStrings* const Text;
  TFont* const Font;
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);

 private:
  bool FVisible = true;
};

class TChartLegend : public TChartPart {
  CLASS_INFO(TChartLegend, TChartPart)

 public:
  explicit TChartLegend(TChart* AChart);
  ~TChartLegend() override;
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  TLegendAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TLegendAlignment Value);
  int GetShadowSize() const { return FShadowSize; }
  void SetShadowSize(int Value);
  TProp<TChartLegend, bool, &TChartLegend::GetVisible, &TChartLegend::SetVisible> Visible{this};
  TChartPen* const Frame;
  TFont* const Font;

 private:
  bool FVisible = true;
  TLegendAlignment FAlignment = laRight;
  int FShadowSize = 3;
};

class TChartWall : public TChartPart {
  CLASS_INFO(TChartWall, TChartPart)

 public:
  explicit TChartWall(TChart* AChart);
  ~TChartWall() override;
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TChartPen* const Pen;

 private:
  bool FTransparent = false;
  TColor FColor = clWhite;
};

// The X or the Y values of a series.
class TChartValueList : public TPersistent {
  CLASS_INFO(TChartValueList, TPersistent)

 public:
  struct ValueIndexer {
    const TChartValueList* Owner;
    double operator[](int Index) const { return Owner->GetValue(Index); }
  };
  TChartValueList(TChartSeries* AOwner, const AnsiString& AName);

  int Count() const { return static_cast<int>(FValues.size()); }
  double GetValue(int Index) const;  // EListError when out of range
  ValueIndexer Value{this};
  double operator[](int Index) const { return GetValue(Index); }
  double First() const { return GetValue(0); }
  double Last() const { return GetValue(Count() - 1); }
  double MinValue() const;
  double MaxValue() const;
  // Removes one value; once the X and Y lists are both shorter than the points' labels and
  // colours, the point's label and colour go too.
  void Delete(int Index);

  AnsiString GetName() const { return FName; }
  void SetName(AnsiString Value) { FName = Value; }
  bool GetDateTime() const { return FDateTime; }
  void SetDateTime(bool Value);
  TChartListOrder GetOrder() const { return FOrder; }
  void SetOrder(TChartListOrder Value) { FOrder = Value; }
  TProp<TChartValueList, bool, &TChartValueList::GetDateTime, &TChartValueList::SetDateTime> DateTime{this};

 private:
  friend class TChartSeries;
  friend class TFastLineSeries;
  friend class TChart;
  TChartSeries* FOwner;
  AnsiString FName;
  bool FDateTime = false;
  TChartListOrder FOrder = loNone;
  std::vector<double> FValues;
};

class TSeriesMarks : public TPersistent {
  CLASS_INFO(TSeriesMarks, TPersistent)

 public:
  TSeriesMarks() = default;
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  TProp<TSeriesMarks, bool, &TSeriesMarks::GetVisible, &TSeriesMarks::SetVisible> Visible{this};

 private:
  bool FVisible = false;
};

class TChartSeries : public TComponent {
  CLASS_INFO(TChartSeries, TComponent)

 public:
  explicit TChartSeries(TComponent* AOwner);
  ~TChartSeries() override;

  TChart* GetParentChart() const { return FParentChart; }
  void SetParentChart(TChart* Value);
  AnsiString GetTitle() const { return FTitle; }
  void SetTitle(AnsiString Value);
  TColor GetSeriesColor() const { return FSeriesColor; }
  virtual void SetSeriesColor(TColor Value);
  bool GetActive() const { return FActive; }
  void SetActive(bool Value);
  bool GetShowInLegend() const { return FShowInLegend; }
  void SetShowInLegend(bool Value);
  TVertAxis GetVertAxis() const { return FVertAxis; }
  void SetVertAxis(TVertAxis Value);
  THorizAxis GetHorizAxis() const { return FHorizAxis; }
  void SetHorizAxis(THorizAxis Value);
  TProp<TChartSeries, AnsiString, &TChartSeries::GetTitle, &TChartSeries::SetTitle> Title{this};
  TProp<TChartSeries, TColor, &TChartSeries::GetSeriesColor, &TChartSeries::SetSeriesColor> SeriesColor{this};
  TProp<TChartSeries, bool, &TChartSeries::GetActive, &TChartSeries::SetActive> Active{this};

  TChartValueList* const XValues;
  TChartValueList* const YValues;
  TSeriesMarks* const Marks;

  // Adds a point and returns its index. With XValues ordered ascending the point goes
  // after every point whose X is not greater. clTeeColor: the series' colour.
  int AddXY(double X, double Y, const AnsiString& Label = AnsiString(), TColor Color = clTeeColor);
  // A point whose X is its index.
  int AddY(double Y, const AnsiString& Label = AnsiString(), TColor Color = clTeeColor);
  void Delete(int Index);  // EListError when out of range
  void Clear();
  // The number of points (of Y values).
  int Count() const { return YValues->Count(); }
  AnsiString PointLabel(int Index) const;
  TColor PointColor(int Index) const;

  // A series written inside its chart in a form description belongs to that chart.
  void SetParentComponent(TComponent* Value) override;
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Draws the series into the chart's plot area.
  virtual void DrawSeries(TCanvas* Canvas, const TRect& PlotRect) = 0;
  // Draws the series' mark in the legend, inside Rect.
  virtual void DrawLegendMark(TCanvas* Canvas, const TRect& Rect);

 protected:
  friend class TChartValueList;
  friend class TChart;
  void ValueDeleted(int Index);
  void Repaint();

  TChart* FParentChart = nullptr;
  AnsiString FTitle;
  TColor FSeriesColor = clRed;
  bool FActive = true;
  bool FShowInLegend = true;
  TVertAxis FVertAxis = aLeftAxis;
  THorizAxis FHorizAxis = aBottomAxis;
  std::vector<AnsiString> FLabels;
  std::vector<TColor> FColors;
};

class TFastLineSeries : public TChartSeries {
  CLASS_INFO(TFastLineSeries, TChartSeries)

 public:
  explicit TFastLineSeries(TComponent* AOwner);
  ~TFastLineSeries() override;
  // The line's pen; its colour is the series' colour.
  TChartPen* const LinePen;
  void SetSeriesColor(TColor Value) override;
  void DrawSeries(TCanvas* Canvas, const TRect& PlotRect) override;
  void DrawLegendMark(TCanvas* Canvas, const TRect& Rect) override;
};

class TChart : public TCustomControl {
  CLASS_INFO(TChart, TCustomControl)

 public:
  explicit TChart(TComponent* AOwner);
  ~TChart() override;

  TChartTitle* const Title;
  TChartLegend* const Legend;
  TChartAxis* const BottomAxis;
  TChartAxis* const LeftAxis;
  TChartAxis* const RightAxis;
  TChartWall* const BackWall;

  int SeriesCount() const { return static_cast<int>(FSeries.size()); }
  TChartSeries* Series(int Index) const;  // EListError when out of range
  void AddSeries(TChartSeries* Series) { Series->SetParentChart(this); }
  void RemoveSeries(TChartSeries* Series) {
    if (Series->GetParentChart() == this) Series->SetParentChart(nullptr);
  }

  bool GetView3D() const { return FView3D; }
  void SetView3D(bool Value);
  bool GetView3DWalls() const { return FView3DWalls; }
  void SetView3DWalls(bool Value);
  TBevelCut GetBevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  TBevelCut GetBevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  // Margins around the chart, in percent of its width (left, right) or height (top, bottom).
  int GetMarginLeft() const { return FMargins[0]; }
  void SetMarginLeft(int Value);
  int GetMarginTop() const { return FMargins[1]; }
  void SetMarginTop(int Value);
  int GetMarginRight() const { return FMargins[2]; }
  void SetMarginRight(int Value);
  int GetMarginBottom() const { return FMargins[3]; }
  void SetMarginBottom(int Value);

  // Computes the places of the parts for the current size and data (painting does it too):
  // the plot area and each axis's range and pixels.
  void Layout();
  // The plot area of the last layout.
  TRect ChartRect() const { return FChartRect; }
  // The axis a series is drawn against.
  TChartAxis* VertAxisOf(const TChartSeries* Series) const;

 protected:
  void Paint() override;

 private:
  friend class TChartSeries;
  void SeriesAdded(TChartSeries* S);
  void SeriesRemoved(TChartSeries* S);
  void RangeOf(TChartAxis* Axis, double& Lo, double& Hi) const;
  bool AxisInUse(const TChartAxis* Axis) const;
  bool IsDateTimeAxis(const TChartAxis* Axis) const;
  double StepOf(TChartAxis* Axis, int Room, int LabelSize) const;
  double BottomStep(TChartAxis* Axis, int Room) const;
  AnsiString LabelOf(const TChartAxis* Axis, double Value, double Step) const;
  void PlaceLabels(TChartAxis* Axis) const;
  void DrawAxis(TCanvas* C, TChartAxis* Axis);
  void DrawLegend(TCanvas* C, const TRect& Area);
  std::vector<TChartSeries*> FSeries;
  bool FView3D = true;
  bool FView3DWalls = true;
  TBevelCut FBevelOuter = bvRaised;
  TBevelCut FBevelInner = bvNone;
  int FMargins[4] = {3, 4, 3, 4};
  TRect FChartRect;
  TRect FLegendRect;
};

// Registers the unit's classes (idempotent).
void RegisterChartClasses();
