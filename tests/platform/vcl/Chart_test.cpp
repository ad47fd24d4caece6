// Chart: points in order, deleting from the front, axis ranges, and the lines' pixels.
#include "Chart.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include "ControlsQt.h"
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

}  // namespace
