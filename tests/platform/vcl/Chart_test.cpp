// Chart: points in order, deleting from the front, axis ranges, and the lines' pixels.
#include "Chart.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ControlsQt.h"
#include "FormDesc.hpp"
#include "gdi_qt.h"

namespace {

// A chart without title, legend and bevel, its plot area on a white back wall.
struct PlainChart {
  TChart chart{nullptr};
  TFastLineSeries red{nullptr};
  TFastLineSeries blue{nullptr};
  PlainChart() {
    chart.SetBounds(0, 0, 320, 220);
    chart.Legend->SetVisible(false);
    chart.SetBevelOuter(bvNone);
    for (TChartAxis* a : {chart.BottomAxis, chart.LeftAxis, chart.RightAxis}) a->Grid->SetVisible(false);
    red.SetSeriesColor(clRed);
    red.LinePen->SetWidth(2);
    red.SetParentChart(&chart);
    blue.SetSeriesColor(clBlue);
    blue.SetVertAxis(aRightAxis);
    blue.SetParentChart(&chart);
  }
  QImage Paint() {
    TBitmap bmp;
    PaintControlToBitmap(&chart, &bmp);
    return win32::BitmapImage(bmp.Handle())->copy();
  }
};

bool Near(const QImage& img, int x, int y, QRgb colour) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (img.valid(x + dx, y + dy) && img.pixel(x + dx, y + dy) == colour) return true;
  return false;
}

TEST(ChartSeries, AscendingXValuesKeepTheirOrder) {
  TFastLineSeries s(nullptr);
  s.XValues->SetOrder(loAscending);
  struct Add {
    double x;
    int index;
  };
  for (Add a : {Add{1, 0}, Add{3, 1}, Add{2, 1}, Add{3, 3}, Add{0, 0}}) EXPECT_EQ(s.AddXY(a.x, a.x * 10), a.index) << a.x;
  ASSERT_EQ(s.Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.YValues->Value[i], s.XValues->Value[i] * 10);
  TFastLineSeries unordered(nullptr);
  unordered.AddXY(2, 0);
  EXPECT_EQ(unordered.AddXY(1, 0), 1);
}

TEST(ChartSeries, DeletingTheFirstValuesKeepsPointsInStep) {
  TFastLineSeries s(nullptr);
  s.SetSeriesColor(clBlue);
  for (int i = 0; i < 4; ++i) s.AddXY(i, 100 + i, AnsiString("p") + IntToStr(i), i == 1 ? clGreen : clTeeColor);
  // The oldest point goes by deleting the first X and the first Y value.
  s.XValues->Delete(0);
  s.YValues->Delete(0);
  ASSERT_EQ(s.Count(), 3);
  EXPECT_EQ(s.XValues->First(), 1);
  EXPECT_EQ(s.YValues->First(), 101);
  EXPECT_EQ(s.PointLabel(0), "p1");
  EXPECT_EQ(s.PointColor(0), clGreen);
  EXPECT_EQ(s.PointColor(1), clBlue) << "clTeeColor is the series' colour";
  s.Delete(0);
  EXPECT_EQ(s.PointLabel(0), "p2");
  // Adding after that keeps the lists of one length.
  s.AddXY(9, 9, "p9");
  EXPECT_EQ(s.XValues->Count(), s.YValues->Count());
  EXPECT_EQ(s.PointLabel(s.Count() - 1), "p9");
  EXPECT_THROW(s.Delete(5), EListError);
  s.Clear();
  EXPECT_EQ(s.Count(), 0);
}

TEST(ChartAxis, RangesFollowTheDataOrAreFixed) {
  struct Case {
    const char* name;
    bool automatic;
    double min, max;
    double expectLo, expectHi;
  };
  const Case cases[] = {
      {"automatic", true, 0, 0, 2, 8},
      {"fixed", false, 0, 25, 0, 25},
      {"fixed but empty falls back to the data", false, 0, 0, 2, 8},
      {"fixed but reversed falls back to the data", false, 30, 10, 2, 8},
  };
  for (const Case& c : cases) {
    PlainChart p;
    p.red.AddXY(0, 2);
    p.red.AddXY(1, 8);
    p.chart.LeftAxis->SetAutomatic(c.automatic);
    p.chart.LeftAxis->SetMinimum(c.min);
    p.chart.LeftAxis->SetMaximum(c.max);
    p.chart.Layout();
    EXPECT_EQ(p.chart.LeftAxis->CalcMinimum(), c.expectLo) << c.name;
    EXPECT_EQ(p.chart.LeftAxis->CalcMaximum(), c.expectHi) << c.name;
    TRect pr = p.chart.ChartRect();
    EXPECT_EQ(p.chart.LeftAxis->CalcPosValue(c.expectLo), pr.Bottom - 1) << c.name;
    EXPECT_EQ(p.chart.LeftAxis->CalcPosValue(c.expectHi), pr.Top) << c.name;
  }
  // A single point still gets a range around it; no data gives a range too.
  PlainChart one;
  one.red.AddXY(5, 5);
  one.chart.Layout();
  EXPECT_LT(one.chart.BottomAxis->CalcMinimum(), 5);
  EXPECT_GT(one.chart.BottomAxis->CalcMaximum(), 5);
  EXPECT_LT(one.chart.RightAxis->CalcMinimum(), one.chart.RightAxis->CalcMaximum());
}

TEST(ChartPaint, LinesAreDrawnAgainstTheirOwnAxisAndClipped) {
  PlainChart p;
  p.chart.LeftAxis->SetMinMax(0, 10);
  p.chart.RightAxis->SetMinMax(0, 100);
  p.red.AddXY(0, 0);
  p.red.AddXY(10, 10);
  p.red.AddXY(20, 40);  // far above the fixed range: clipped at the top
  p.blue.AddXY(0, 50);
  p.blue.AddXY(20, 50);
  QImage img = p.Paint();
  TRect pr = p.chart.ChartRect();
  TChartAxis* x = p.chart.BottomAxis;
  // Red through (5, 5) on the left axis; blue level at 50 on the right axis.
  EXPECT_TRUE(Near(img, x->CalcPosValue(5), p.chart.LeftAxis->CalcPosValue(5), qRgb(255, 0, 0)));
  EXPECT_TRUE(Near(img, x->CalcPosValue(15), p.chart.RightAxis->CalcPosValue(50), qRgb(0, 0, 255)));
  EXPECT_FALSE(Near(img, x->CalcPosValue(5), p.chart.RightAxis->CalcPosValue(50) - 20, qRgb(0, 0, 255)));
  // Nothing red outside the plot area.
  int outside = 0;
  for (int yy = 0; yy < img.height(); ++yy)
    for (int xx = 0; xx < img.width(); ++xx)
      if (img.pixel(xx, yy) == qRgb(255, 0, 0) && (xx < pr.Left || xx >= pr.Right || yy < pr.Top || yy >= pr.Bottom))
        ++outside;
  EXPECT_EQ(outside, 0);
  // The right axis shows only while a series uses it: the plot area grows without it.
  int withRight = pr.Right;
  p.blue.SetParentChart(nullptr);
  p.chart.Layout();
  EXPECT_GT(p.chart.ChartRect().Right, withRight);
}

TEST(ChartPaint, LegendShowsEachSeriesInItsColour) {
  PlainChart p;
  p.chart.Legend->SetVisible(true);
  p.chart.Legend->SetAlignment(laBottom);
  p.red.SetTitle("Oxygen");
  p.blue.SetTitle("Carbon Dioxide");
  p.blue.SetShowInLegend(false);
  QImage img = p.Paint();
  TRect pr = p.chart.ChartRect();
  int red = 0, blue = 0;
  for (int yy = pr.Bottom + 1; yy < img.height(); ++yy)
    for (int xx = 0; xx < img.width(); ++xx) {
      if (img.pixel(xx, yy) == qRgb(255, 0, 0)) ++red;
      if (img.pixel(xx, yy) == qRgb(0, 0, 255)) ++blue;
    }
  EXPECT_GT(red, 10) << "the red mark below the plot";
  EXPECT_EQ(blue, 0);
}

// Label steps: numbers in 1, 2, 5, 10 ... times the increment, dates and times in whole
// clock steps not below it; each the smallest that keeps the labels their separation apart.
TEST(ChartAxis, LabelStepsAreRoundAndKeepTheirLabelsApart) {
  const double second = 1.0 / 86400;
  const std::vector<double> clockSteps = {1,   2,   5,    10,   15,   30,   60,    120,   300,   600,
                                          900, 1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800};
  struct Case {
    const char* name;
    bool dateTime;
    double increment;
    double lo, hi;  // the data's range
    int width, height;
  };
  const double t0 = 45000 + 9.0 / 24;  // a morning
  const Case cases[] = {
      {"a minute of readings", true, 15 * second, t0, t0 + 60 * second, 769, 265},
      {"an hour at one a second", true, 15 * second, t0, t0 + 3600 * second, 769, 265},
      {"60 hours at one a minute", true, 15 * second, t0, t0 + 60 * 3600 * second, 769, 265},
      {"a narrow chart", true, 15 * second, t0, t0 + 600 * second, 200, 265},
      {"oxygen 0 to 25", false, 1, 0, 25, 769, 265},
      {"0 to 100", false, 1, 0, 100, 769, 265},
      {"0 to 5 in a tall chart", false, 1, 0, 5, 769, 600},
      {"no increment", false, 0, 0, 0.37, 769, 265},
  };
  for (const Case& c : cases) {
    PlainChart p;
    p.chart.SetBounds(0, 0, c.width, c.height);
    TChartAxis* axis = c.dateTime ? p.chart.BottomAxis : p.chart.LeftAxis;
    axis->SetIncrement(c.increment);
    axis->SetLabelsSeparation(30);
    axis->SetDateTimeFormat("h:nn:ss");
    p.red.XValues->SetDateTime(c.dateTime);
    if (c.dateTime) {
      p.red.AddXY(c.lo, 1);
      p.red.AddXY(c.hi, 2);
    } else {
      p.red.AddXY(0, c.lo);
      p.red.AddXY(1, c.hi);
    }
    p.chart.Layout();
    const double step = axis->CalcIncrement();
    TBitmap scratch;
    scratch.Canvas->Font->Assign(axis->LabelsFont);
    const int size = c.dateTime ? scratch.Canvas->TextWidth("00:00:00") : scratch.Canvas->TextHeight("0");
    const int room = c.dateTime ? p.chart.ChartRect().Width() : p.chart.ChartRect().Height();
    auto pixels = [&](double s) { return s / (axis->CalcMaximum() - axis->CalcMinimum()) * (room - 1); };
    std::vector<double> candidates;
    if (c.dateTime) {
      for (double s : clockSteps) candidates.push_back(s * second);
    } else {
      double base = c.increment > 0 ? c.increment : 0.01;
      for (double mag = base; mag < 1e4; mag *= 10)
        for (double m : {1.0, 2.0, 5.0}) candidates.push_back(mag * m);
    }
    auto at = std::find_if(candidates.begin(), candidates.end(), [&](double s) { return std::fabs(s - step) < s * 1e-9; });
    ASSERT_NE(at, candidates.end()) << c.name << ": " << step;
    EXPECT_GE(step, c.increment * (1 - 1e-9)) << c.name;
    EXPECT_GE(pixels(step), size * 1.3 - 1) << c.name << ": labels crowd";
    if (at != candidates.begin() && *(at - 1) >= c.increment * (1 - 1e-9)) {
      EXPECT_LT(pixels(*(at - 1)), size * 1.3 + 1) << c.name << ": a smaller step had room";
    }
  }
}

// The live chart's time axis (15-second steps, "h:nn:ss") over ranges short and long: the
// whole steps are labelled where two of them fit; a shorter range labels its first and last
// time (and a whole step between them that keeps clear), and no two labels overlap.
TEST(ChartAxis, AShortTimeRangeLabelsItsEnds) {
  const double second = 1.0 / 86400;
  const double nine = 45000 + 9.0 / 24;  // 9:00:00 on some day
  struct Case {
    const char* name;
    std::vector<double> seconds;  // the points' times after 9:00:00
    int width;
    std::vector<const char*> labels;
  };
  const Case cases[] = {
      {"one point", {7}, 769, {"9:00:00", "9:00:15"}},
      {"two points three seconds apart", {1, 4}, 769, {"9:00:01", "9:00:04"}},
      {"just under one step", {1, 14}, 769, {"9:00:01", "9:00:14"}},
      {"just under one step across a whole one", {8, 22}, 769, {"9:00:08", "9:00:15", "9:00:22"}},
      {"just over one step", {8, 24}, 769, {"9:00:08", "9:00:15", "9:00:24"}},
      {"a whole step at the start", {0, 10}, 769, {"9:00:00", "9:00:10"}},
      {"several steps", {0, 20, 60}, 769, {"9:00:00", "9:00:15", "9:00:30", "9:00:45", "9:01:00"}},
      {"two whole steps", {5, 35}, 769, {"9:00:15", "9:00:30"}},
      {"too narrow for both ends", {1, 4}, 100, {"9:00:01"}},
  };
  for (const Case& c : cases) {
    PlainChart p;
    p.chart.SetBounds(0, 0, c.width, 265);
    TChartAxis* axis = p.chart.BottomAxis;
    axis->SetIncrement(15 * second);
    axis->SetLabelsSeparation(30);
    axis->SetDateTimeFormat("h:nn:ss");
    p.red.XValues->SetDateTime(true);
    for (double s : c.seconds) p.red.AddXY(nine + s * second, 1);
    const QImage img = p.Paint();
    std::vector<std::string> texts;
    for (const TChartAxis::TAxisLabel& l : axis->CalcLabels()) texts.push_back(l.Text.str());
    EXPECT_EQ(texts, std::vector<std::string>(c.labels.begin(), c.labels.end())) << c.name;
    // Each label is drawn under its place, and keeps clear of the next one.
    TBitmap scratch;
    scratch.Canvas->Font->Assign(axis->LabelsFont);
    const TRect pr = p.chart.ChartRect();
    const int top = pr.Bottom + 4, bottom = top + scratch.Canvas->TextHeight("0") + 2;
    int lastRight = -1000;
    for (const TChartAxis::TAxisLabel& l : axis->CalcLabels()) {
      const int w = scratch.Canvas->TextWidth(l.Text), x = axis->CalcPosValue(l.Value);
      EXPECT_GT(x - w / 2, lastRight) << c.name << ": " << l.Text.str() << " overlaps the label before it";
      lastRight = x + w / 2;
      int dark = 0;
      for (int yy = top; yy < std::min(bottom, img.height()); ++yy)
        for (int xx = std::max(0, x - w / 2); xx <= std::min(img.width() - 1, x + w / 2); ++xx)
          dark += qGray(img.pixel(xx, yy)) < 96;
      EXPECT_GT(dark, 10) << c.name << ": " << l.Text.str() << " is not drawn";
    }
  }
}

TEST(ChartAxis, GridPenDefaultsAreStoredOnlyWhenChanged) {
  TChart a(nullptr);
  a.SetName("Chart1");
  EXPECT_EQ(a.LeftAxis->Grid->GetColor(), clGray);
  EXPECT_EQ(a.LeftAxis->Grid->GetStyle(), psDot);
  a.LeftAxis->Grid->SetColor(clSilver);
  a.LeftAxis->Grid->SetStyle(psSolid);
  const std::string text = WriteForm(&a).str();
  EXPECT_NE(text.find("LeftAxis.Grid.Color = clSilver"), std::string::npos) << text;
  EXPECT_NE(text.find("LeftAxis.Grid.Style = psSolid"), std::string::npos) << text;
  EXPECT_EQ(text.find("BottomAxis.Grid"), std::string::npos) << text;
  TChart b(nullptr);
  ReadForm(&b, AnsiString(text));
  EXPECT_EQ(b.LeftAxis->Grid->GetColor(), clSilver);
  EXPECT_EQ(b.LeftAxis->Grid->GetStyle(), psSolid);
  EXPECT_EQ(b.BottomAxis->Grid->GetStyle(), psDot);
}

// A long series has many points to a pixel column: the line still covers every column
// between its ends, and in each column every row its points reach.
TEST(ChartPaint, LongSeriesCoverEveryColumnAndRowTheyReach) {
  PlainChart p;
  p.chart.LeftAxis->SetMinMax(0, 10);
  p.chart.RightAxis->SetMinMax(0, 10);
  p.red.LinePen->SetWidth(1);
  p.blue.LinePen->SetWidth(1);
  for (int i = 0; i < 3600; ++i) {
    p.red.AddXY(i, i % 2 ? 8 : 2);      // a zigzag: 2 to 8 in every column
    p.blue.AddXY(i, 1 + i * 0.0025);    // a slow ramp from 1 to 10
  }
  const QImage img = p.Paint();
  TChartAxis* x = p.chart.BottomAxis;
  const int first = x->CalcPosValue(0), last = x->CalcPosValue(3599);
  const int y2 = p.chart.LeftAxis->CalcPosValue(2), y8 = p.chart.LeftAxis->CalcPosValue(8);
  int redGaps = 0, blueGaps = 0;
  for (int col = first; col <= last; ++col) {
    for (int y = y8; y <= y2; ++y)  // the blue line, drawn later, crosses the red one
      if (img.pixel(col, y) != qRgb(255, 0, 0) && img.pixel(col, y) != qRgb(0, 0, 255)) {
        ++redGaps;
        break;
      }
    bool blue = false;
    for (int y = 0; y < img.height(); ++y) blue |= img.pixel(col, y) == qRgb(0, 0, 255);
    blueGaps += !blue;
  }
  EXPECT_EQ(redGaps, 0);
  EXPECT_EQ(blueGaps, 0);
  // Nothing red beyond the zigzag's rows.
  for (int col = first; col <= last; ++col) {
    EXPECT_NE(img.pixel(col, y8 - 2), qRgb(255, 0, 0)) << col;
    EXPECT_NE(img.pixel(col, y2 + 2), qRgb(255, 0, 0)) << col;
  }
}

}  // namespace
