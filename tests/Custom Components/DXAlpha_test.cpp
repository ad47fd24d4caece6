// Repair-map control: numbering across tasks, copies of the lists, task choice, the integer
// geometry of records and the hit tests, the 4:3 map box and the scaling of both tasks, the
// repair setters and where OnChangeRepair fires, the buffers' life, and by pixels: the
// remainder strip, the heater tint, the rotated outline, zones and thermocouples, and the
// copy to a bitmap. Then the live values (stored by number, state colours, flashing, only
// their areas repainted), the checks against a data table with their questions, and the
// map file byte for byte with the reader's ranges and its ends; last the mouse editing, by
// window messages as the desktop delivers them, with the number dialogs answered through
// the scripted-answer hook.
#include "DXAlpha.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "Dialogs.hpp"
#include "ExtCtrls.hpp"
#include "FormDesc.hpp"
#include "Forms.hpp"
#include "Screen.hpp"
#include "TypInfo.hpp"
#include "user_input.h"
#include "Wabtcselect.h"
#include "Wabzoneselect.h"
#include "scripted.h"

namespace {

namespace sc = win32::scripted;

// The expected pixels in COLORREF form. RGB packs red into the low byte, so kRed is 0x0000FF and
// kBlue is 0xFF0000. The tint checks below rest on a bitwise AND of these values: kYellow AND kRed
// gives kRed, and kYellow AND kBlue gives 0.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kLime = RGB(0, 255, 0);

// The control with its members in reach, counting the paints it gets and keeping the quit
// messages posted to it (which would end the test's message loop).
class TTestMap : public TDXAlpha {
 public:
  using TDXAlpha::TDXAlpha;
  using TDXAlpha::mBufferBitmap;
  using TDXAlpha::mBufferDC;
  using TDXAlpha::mCurSel;
  using TDXAlpha::mFlashPhase;
  using TDXAlpha::mLabelHeight;
  using TDXAlpha::mMapHeight;
  using TDXAlpha::mMapWidth;
  using TDXAlpha::mPrevSel;
  using TDXAlpha::mReady;
  using TDXAlpha::mTCMenu;
  using TDXAlpha::mTempHeight;
  using TDXAlpha::mZoneMenu;
  using TDXAlpha::mEditState;
  using TDXAlpha::muRemoveTCClick;
  using TDXAlpha::muRemoveZoneClick;
  using TDXAlpha::muTCAcceptClick;
  using TDXAlpha::TempText;
  using TDXAlpha::CheckLoc;
  using TDXAlpha::mAnchor;
  using TDXAlpha::mLastPt;
  // paints counts the WM_PAINT messages that reach this window, and quits counts the WM_QUIT
  // messages held back from the base handler. PaintsAfter resets paints, and the zero-size control
  // case checks that quits stays 0.
  int paints = 0;
  int quits = 0;
  TRect dirty;  // the union of the areas painted since paints was last cleared
  // WM_QUIT returns before the base class sees it, so a quit aimed at the control cannot end the
  // Application->ProcessMessages loops used here. For WM_PAINT, the pending area FDirty is folded
  // into dirty before the base handler runs, so the union records what was invalidated for that
  // paint.
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_QUIT) {
      ++quits;
      return;
    }
    if (Message.Msg == WM_PAINT) {
      ++paints;
      // UnionRect takes RECT pointers, hence the copy of dirty into a plain RECT. Win32 leaves an
      // empty rectangle out of a union, so after a reset to TRect() the first paint sets dirty to
      // its own area, for example (10,10,100,100) for one zone.
      RECT u;
      const RECT was = dirty;
      UnionRect(&u, &was, &FDirty);
      dirty = u;
    }
    TDXAlpha::WndProc(Message);
  }
};

// The fixture gives each case a 900 by 700 form, with room for controls up to the 800 by 600 map
// used when scaling. It also counts OnChangeRepair calls in changes.
class MapTest : public ::testing::Test {
 protected:
  TForm form{nullptr};
  int changes = 0;

  // The form's size is set before any control is made on it, so each control's SetBounds works
  // inside a form that is already sized.
  void SetUp() override { form.SetBounds(0, 0, 900, 700); }

  // A control as a form description leaves it: sized, then Loaded.
  TTestMap* Make(int w = 400, int h = 300, bool load = true) {
    // The order copies what a form reader does: parent, then size, then Loaded. The handler is
    // attached last, so calls fired by the first SetBounds and by Loaded are not counted, and
    // cases compare changes with values read after Make. With load false the control stays
    // unready, without buffers or menus.
    auto* m = new TTestMap(&form);
    m->SetParent(&form);
    m->SetBounds(0, 0, w, h);
    if (load) m->Loaded();
    m->OnChangeRepair = [this](TObject*) { ++changes; };
    return m;
  }
  // A task of -1 means the control's current task. NewHeater returns nullptr when the number is
  // already used in either task, and the helper passes that on. NewHeater's record starts with
  // IsNew set. The helper clears it for positive numbers, so they draw and check as finished
  // records, and keeps it for negative ones, which act as an item still being placed.
  static THtrPad* Zone(TDXAlpha* m, int number, double l, double t, double r, double b, int task = -1) {
    THtrPad* z = m->NewHeater(number, task == -1 ? m->GetTaskNo() : task);
    if (!z) return nullptr;
    z->Left = l, z->Top = t, z->Right = r, z->Bottom = b;
    z->IsNew = number < 0;
    return z;
  }
  // This follows the same pattern as Zone, for thermocouples: nullptr when the number is taken in
  // either task, and IsNew kept only for a negative number. The coordinates are stored as given;
  // hit tests and drawing truncate them to whole pixels.
  static TTC* Thermo(TDXAlpha* m, int number, double x, double y, int task = -1) {
    TTC* tc = m->NewTC(number, task == -1 ? m->GetTaskNo() : task);
    if (!tc) return nullptr;
    tc->X = x, tc->Y = y;
    tc->IsNew = number < 0;
    return tc;
  }
  // What the control's window shows after a full paint.
  static COLORREF Shown(TDXAlpha* m, int x, int y) {
    // This reads the window's device context, so it shows what the last paint left there. Callers
    // call Repaint first.
    HDC dc = GetDC(m->Handle());
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(m->Handle(), dc);
    return c;
  }
  // Whether any pixel of the box has the colour.
  static bool Any(TDXAlpha* m, const TRect& box, COLORREF c) {
    // Rows run from Top to Bottom-1 and columns from Left to Right-1, and the scan stops at the
    // first match. An empty or inverted box finds nothing and returns false.
    HDC dc = GetDC(m->Handle());
    bool found = false;
    for (int y = box.Top; y < box.Bottom && !found; ++y)
      for (int x = box.Left; x < box.Right && !found; ++x) found = GetPixel(dc, x, y) == c;
    ReleaseDC(m->Handle(), dc);
    return found;
  }
  // The paints the control gets on a shown form for what Action invalidates.
  int PaintsAfter(TTestMap* m, const std::function<void()>& Action) {
    // The form is shown and pending messages flushed first, so earlier invalidations are painted
    // before counting starts. Then paints and dirty are reset and Action runs. The second flush
    // delivers what Action invalidated. The expectations below allow zero or one paint per action,
    // and dirty tells which area that paint covered.
    if (!form.Visible) form.Show();
    Application->ProcessMessages();
    m->paints = 0;
    m->dirty = TRect();
    Action();
    Application->ProcessMessages();
    return m->paints;
  }
};

// ---- Records and tasks ----------------------------------------------------------------------

TEST_F(MapTest, NumbersAreUniqueAcrossBothTasksPerKind) {
  // Zone 3 in task 0 blocks zone 3 in task 1. The refused call adds nothing to task 1.
  TTestMap* m = Make();
  ASSERT_NE(Zone(m, 3, 0, 0, 50, 50, 0), nullptr);
  EXPECT_EQ(m->NewHeater(3, 1), nullptr);
  EXPECT_TRUE(m->Heaters(1).empty());
  // Zone and thermocouple numbers are separate.
  TTC* tc = m->NewTC(3, 1);
  ASSERT_NE(tc, nullptr);
  // A fresh record from NewTC has IsNew and Accept set and Lead, Control and Flashing clear. The
  // Thermo helper changes only IsNew.
  EXPECT_EQ(tc->Number, 3);
  EXPECT_TRUE(tc->IsNew);
  EXPECT_TRUE(tc->Accept);
  EXPECT_FALSE(tc->Lead || tc->Control || tc->Flashing);
  // Thermocouple 3, now in task 1, blocks the same number in task 0, just as zone numbers do.
  EXPECT_EQ(m->NewTC(3, 0), nullptr);
  // -1 is a number like any other: a second item being placed cannot start.
  ASSERT_NE(m->NewHeater(-1, 1), nullptr);
  EXPECT_EQ(m->NewHeater(-1, 0), nullptr);
  EXPECT_EQ(m->Heaters(0).size(), 1u);
  EXPECT_EQ(m->Heaters(1).size(), 1u);
}

// Heaters(-1) lists the current task, which is task 1 here. The zones come back in the order they
// were made (number 2 before 1), not sorted. The vector is a copy, so erasing from it leaves the
// control's own list of a and b unchanged.
TEST_F(MapTest, ListsComeAsCopiesInInsertionOrder) {
  TTestMap* m = Make();
  m->SetTaskNo(1);
  THtrPad* a = Zone(m, 2, 0, 0, 10, 10);
  THtrPad* b = Zone(m, 1, 10, 10, 20, 20);
  Zone(m, 5, 0, 0, 10, 10, 0);
  auto list = m->Heaters(-1);
  EXPECT_EQ(list, (std::vector<THtrPad*>{a, b}));
  list.erase(list.begin());
  EXPECT_EQ(m->Heaters(1), (std::vector<THtrPad*>{a, b}));
  EXPECT_EQ(m->Heaters(0).size(), 1u);
  // Thermo with no task also lands in the current task 1, so task 0's list stays empty.
  Thermo(m, 7, 5, 5);
  EXPECT_EQ(m->TCs(-1).size(), 1u);
  EXPECT_TRUE(m->TCs(0).empty());
}

// A task index outside 0 and 1 raises EAssertionFailed before anything is made or read. Here -1 is
// refused by GetRepair and Clear, while Heaters and TCs take -1 as the current task.
TEST_F(MapTest, ATaskIndexOutsideZeroAndOneFailsTheAssertion) {
  TTestMap* m = Make();
  for (const std::function<void()>& call : std::vector<std::function<void()>>{
           [&] { m->GetRepair(2); }, [&] { m->GetRepair(-1); }, [&] { m->Clear(-1); },
           [&] { m->Heaters(2); }, [&] { m->NewTC(4, 2); }, [&] { m->DeleteHeaters(-2); }}) {
    try {
      call();
      ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& e) {
      // rfind at position 0 tests for a prefix: the message must begin with the condition and the
      // unit name. The number after "line " is not compared, so it may change freely.
      EXPECT_EQ(std::string(e.Message.c_str()).rfind("iTaskNo>=0 && iTaskNo<=1 (Custom Components\\DXAlpha, line ", 0), 0u)
          << e.Message.c_str();
    }
  }
  // Nothing was made by the refused NewTC.
  EXPECT_TRUE(m->TCs(0).empty() && m->TCs(1).empty());
}

// The selection names zone z of task 0 while task 0 is current.
TEST_F(MapTest, ClearOfTheOtherTaskKeepsTheSelectionAndDoesNotRepaint) {
  TTestMap* m = Make();
  THtrPad* z = Zone(m, 1, 10, 10, 100, 100, 0);
  Zone(m, 2, 10, 10, 100, 100, 1);
  Thermo(m, 4, 50, 50, 1);
  m->mCurSel = TMapSelection{z, nullptr, -1, 0};
  m->mPrevSel = m->mCurSel;
  // Clearing task 1, which is not shown, keeps the selection and invalidates nothing. Clearing the
  // current task 0 repaints once and resets both selections, because z has been freed.
  EXPECT_EQ(PaintsAfter(m, [&] { m->Clear(1); }), 0);
  EXPECT_TRUE(m->Heaters(1).empty() && m->TCs(1).empty());
  EXPECT_EQ(m->mCurSel.pHeater, z);
  EXPECT_EQ(PaintsAfter(m, [&] { m->Clear(0); }), 1);
  EXPECT_TRUE(m->Heaters(0).empty());
  EXPECT_EQ(m->mCurSel, TMapSelection());
  EXPECT_EQ(m->mPrevSel, TMapSelection());
  // A selection kept across a change of task does not outlive the record it names.
  TTC* kept = Thermo(m, 5, 10, 10, 0);
  m->mCurSel = TMapSelection{nullptr, kept, -1, -1};
  m->mPrevSel = m->mCurSel;
  m->mEditState = esMoveTC;
  m->SetTaskNo(1);
  m->Clear(0);
  EXPECT_EQ(m->mCurSel, TMapSelection());
  EXPECT_EQ(m->mPrevSel, TMapSelection());
  EXPECT_EQ(m->mEditState, esIdle);
}

// In C++, -3 % 2 is -1, yet -3 selects task 1, so the sign is dropped: the task is |n| % 2. For
// example, -2 gives 0 and -1 gives 1.
TEST_F(MapTest, TaskNumberIsTheRemainderByTwoWithoutSign) {
  TTestMap* m = Make();
  struct Case {
    int n, task;
  } cases[] = {{3, 1}, {1, 1}, {2, 0}, {-2, 0}, {-3, 1}, {0, 0}, {-1, 1}};
  for (const Case& c : cases) {
    m->SetTaskNo(c.n);
    EXPECT_EQ(m->GetTaskNo(), c.task) << c.n;
  }
  // The same task again repaints nothing; another one redraws the buffers and repaints.
  m->SetRunStatus(ssMapEdit);
  // The map is now in ssMapEdit on task 1. SetTaskNo(3) resolves to task 1 again and repaints
  // nothing. SetTaskNo(4) resolves to task 0, redraws the buffers and repaints once. Neither call
  // counts as a repair change.
  m->SetTaskNo(1);
  EXPECT_EQ(PaintsAfter(m, [&] { m->SetTaskNo(3); }), 0);
  EXPECT_EQ(PaintsAfter(m, [&] { m->SetTaskNo(4); }), 1);
  EXPECT_EQ(changes, 0);
}

// The control is built with load false. SetTaskNo still stores task 1 for 3, but no buffers are
// made and the label height stays unmeasured at 0. CopyToBitmap then refuses and leaves the bitmap
// with no size.
TEST_F(MapTest, BeforeLoadedATaskChangesWithoutBuffers) {
  TTestMap* m = Make(400, 300, false);
  m->SetRunStatus(ssMapEdit);
  m->SetTaskNo(3);
  EXPECT_EQ(m->GetTaskNo(), 1);
  EXPECT_EQ(m->mBufferBitmap[0], nullptr);
  EXPECT_EQ(m->mLabelHeight, 0);
  TBitmap bmp;
  EXPECT_FALSE(m->CopyToBitmap(&bmp, 400, 300));
  EXPECT_EQ(bmp.GetWidth(), 0);
}

// ---- Integer geometry and hit tests ---------------------------------------------------------

TEST_F(MapTest, RecordsBecomeWholePixelsByTruncation) {
  // The edges 10.9, 5.99, 20.9 and 30.5 truncate to 10, 5, 20 and 30. The right and bottom lines
  // lie outside, so x 20 misses and x 19 hits. A miss resets the selection passed in (edge 7,
  // corner 7 here) to the empty one. The thermocouple at (100.7, 200.2) sits on pixel (100, 200).
  TTestMap* m = Make();
  THtrPad* z = Zone(m, 1, 10.9, 5.99, 20.9, 30.5);
  EXPECT_EQ(m->HeaterRect(z), TRect(10, 5, 20, 30));
  TMapSelection sel{z, nullptr, 7, 7};
  EXPECT_EQ(m->HitTestHeater(z, 20, 15, sel), 0);
  EXPECT_EQ(sel, TMapSelection());
  EXPECT_NE(m->HitTestHeater(z, 19, 15, sel), 0);
  TTC* tc = Thermo(m, 1, 100.7, 200.2);
  EXPECT_EQ(m->TCPoint(tc), TPoint(100, 200));
}

TEST_F(MapTest, ZoneHitTestNamesEdgesAndCorners) {
  // The cases give these result codes: 0 outside, 1 inside, 2 on an edge band. Edge numbers are 0
  // left, 1 top, 2 right and 3 bottom. With corner 1, the same numbers name top-left, top-right,
  // bottom-right and bottom-left. On the big zone 0..100, the top band is rows 0 to 7 (8 rows) and
  // the right band is columns 93 to 99 (7 columns).
  TTestMap* m = Make();
  THtrPad* big = Zone(m, 1, 0, 0, 100, 100);
  // narrow is 12 wide (200 to 212). So x 206 lies both 6 from the left edge and inside the right
  // band, which starts at 205.
  THtrPad* narrow = Zone(m, 2, 200, 0, 212, 100);
  struct Case {
    THtrPad* zone;
    int x, y;
    int result, edge, corner;
  } cases[] = {
      {big, 3, 50, 2, 0, 0},     // left edge
      {big, 50, 7, 2, 1, 0},     // top edge: 8 rows deep
      {big, 50, 8, 1, -1, 0},    // just below the band
      {big, 93, 50, 2, 2, 0},    // right edge: the last 7 columns
      {big, 92, 50, 1, -1, 0},
      {big, 50, 95, 2, 3, 0},    // bottom edge
      {big, 3, 3, 2, 0, 1},      // top-left
      {big, 95, 3, 2, 1, 1},     // top-right
      {big, 95, 95, 2, 2, 1},    // bottom-right
      {big, 3, 95, 2, 3, 1},     // bottom-left
      {big, 50, 50, 1, -1, 0},   // inside
      {big, 100, 50, 0, 0, 0},   // the right line is outside
      {big, 50, -1, 0, 0, 0},
      {narrow, 206, 50, 2, 2, 0},  // near both sides: the later edge wins
      {narrow, 206, 3, 2, 0, 1},   // left and top near: the corner stops the scan
  };
  // A default TMapSelection is the empty selection that a miss must leave behind.
  for (const Case& c : cases) {
    TMapSelection sel;
    EXPECT_EQ(m->HitTestHeater(c.zone, c.x, c.y, sel), c.result) << c.x << "," << c.y;
    if (c.result == 0) {
      EXPECT_EQ(sel, TMapSelection());
    } else {
      EXPECT_EQ(sel, (TMapSelection{c.zone, nullptr, c.edge, c.corner})) << c.x << "," << c.y;
    }
  }
}

// Before heights are measured, the box runs from 7 left and 7 up of the dot to 50 right and 7
// down, right and bottom exclusive. For the dot (100, 200) that is x 93 to 149 and y 193 to 206. A
// hit selects the thermocouple with edge and corner -1; a miss empties the selection.
TEST_F(MapTest, ThermocoupleBoxCoversTheDotAndItsLabel) {
  TTestMap* m = Make();
  TTC* tc = Thermo(m, 5, 100.7, 200.2);
  struct Case {
    int x, y;
    bool hit;
  } cases[] = {{93, 193, true}, {149, 206, true}, {150, 200, false}, {100, 207, false}, {92, 200, false},
               {100, 192, false}};
  for (const Case& c : cases) {
    TMapSelection sel{nullptr, nullptr, 3, 3};
    EXPECT_EQ(m->HitTestTC(tc, c.x, c.y, 6, sel), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(sel, c.hit ? (TMapSelection{nullptr, tc, -1, -1}) : TMapSelection());
  }
  // The label box reaches down over the temperature line once the heights are measured.
  m->SetRunStatus(ssMapEdit);
  // ssMapEdit draws the buffers and so measures the label and temperature line heights. The box
  // bottom becomes y + lines - 7 instead of y + 7. The unmeasured bottom matches a sum of 14, so a
  // measured sum above 14 makes the box reach further down.
  const int lines = m->mLabelHeight + m->mTempHeight;
  ASSERT_GT(lines, 14);
  EXPECT_EQ(m->TCLabelRect(tc), TRect(93, 193, 150, 200 + lines - 7));
  // This control was never loaded, so nothing is measured. For the dot (10,10) the box is
  // (3,3,60,17).
  TTestMap* unmeasured = Make(400, 300, false);
  TTC* other = Thermo(unmeasured, 6, 10, 10);
  EXPECT_EQ(unmeasured->TCLabelRect(other), TRect(3, 3, 60, 17));
}

// ---- Map box and scaling ----------------------------------------------------------------------

TEST_F(MapTest, MapBoxIsTheLargest4To3RectangleAndEverySizeFiresTheEvent) {
  // The map box is the largest 4:3 rectangle at the control's top-left, truncated. 500x300 is
  // bound by height, giving 400x300. For 401x300, 401*3/4 = 300.75 exceeds 300, so it is also
  // 400x300. 10x10 gives 10 by 7 (7.5 truncated). No width gives 0x0. Each SetBounds fires
  // OnChangeRepair once, even when the box repeats.
  TTestMap* m = Make();
  struct Case {
    int w, h, mw, mh;
  } cases[] = {{400, 300, 400, 300}, {500, 300, 400, 300}, {400, 400, 400, 300}, {401, 300, 400, 300},
               {10, 10, 10, 7},      {400, 300, 400, 300}, {0, 50, 0, 0},       {-10, 100, 0, 0}};
  int expected = changes;
  for (const Case& c : cases) {
    m->SetBounds(0, 0, c.w, c.h);
    EXPECT_EQ(m->GetRect(), TRect(0, 0, c.mw, c.mh)) << c.w << "x" << c.h;
    EXPECT_EQ(changes, ++expected);
  }
}

TEST_F(MapTest, ResizingScalesBothTasksAndTheOutlines) {
  // This makes a zone in task 0, a thermocouple in task 1, and a 200x100 outline for task 0 with
  // offsets 20 and 10.
  TTestMap* m = Make();
  THtrPad* z0 = Zone(m, 1, 40, 30, 80, 60, 0);
  TTC* t1 = Thermo(m, 2, 100, 150, 1);
  m->SetRepairBounds(200, 100);
  m->SetRepHorz(20);
  m->SetRepVert(10);
  // Doubling the map box from 400x300 to 800x600 doubles every coordinate in both tasks. The
  // zone's left goes from 40 to 80 and its bottom from 60 to 120; the thermocouple moves from
  // (100,150) to (200,300). Task 0's outline becomes 400x200 with offsets 40 and 20. Task 1's own
  // outline, still at its starting 100, becomes 200.
  m->SetBounds(0, 0, 800, 600);
  EXPECT_DOUBLE_EQ(z0->Left, 80);
  EXPECT_DOUBLE_EQ(z0->Bottom, 120);
  EXPECT_DOUBLE_EQ(t1->X, 200);
  EXPECT_DOUBLE_EQ(t1->Y, 300);
  EXPECT_EQ(m->GetRepWidth(), 400);
  EXPECT_EQ(m->GetRepHeight(), 200);
  EXPECT_EQ(m->GetRepHorz(), 40);
  EXPECT_EQ(m->GetRepVert(), 20);
  EXPECT_EQ(m->GetRepair(1)->RepWidth, 200);  // task 1's own outline, from 100
  EXPECT_EQ(m->GetRepair(1)->MapWidth, 800);
  // The buffers follow the map box.
  BITMAP bm{};
  // The buffer bitmaps are remade at the new box size. Index 2 is checked here; all three are
  // checked after Loaded.
  GetObjectA(m->mBufferBitmap[2], sizeof(bm), &bm);
  EXPECT_EQ(bm.bmWidth, 800);
  EXPECT_EQ(bm.bmHeight, 600);
  // Going back to 400x300 halves every value again.
  m->SetBounds(0, 0, 400, 300);
  EXPECT_DOUBLE_EQ(z0->Right, 80);
  EXPECT_DOUBLE_EQ(t1->Y, 150);
  EXPECT_EQ(m->GetRepWidth(), 200);
}

// A task whose map size is still 0 has nothing to scale from. So ResizeMap only records 800x600
// and leaves the zone's left at 40. On an unloaded control SetBounds neither scales nor records,
// so task 0 keeps 800.
TEST_F(MapTest, TheFirstSizeOfATaskIsOnlyRecorded) {
  TTestMap* m = Make(400, 300, false);
  THtrPad* z = Zone(m, 1, 40, 30, 80, 60);
  EXPECT_EQ(m->GetRepair(0)->MapWidth, 0);
  m->ResizeMap(0, SIZE{800, 600});
  EXPECT_DOUBLE_EQ(z->Left, 40);
  EXPECT_EQ(m->GetRepair(0)->MapWidth, 800);
  EXPECT_EQ(m->GetRepair(0)->MapHeight, 600);
  // Before Loaded SetBounds only stores the box.
  m->SetBounds(0, 0, 200, 150);
  EXPECT_DOUBLE_EQ(z->Left, 40);
  EXPECT_EQ(m->GetRepair(0)->MapWidth, 800);
}

TEST_F(MapTest, AMapBoxWithoutAreaLeavesTheTasksAsTheyWere) {
  // These sizes all give no area: 0x0, 300x0, a negative width, and 1x1, whose 4:3 box is 1 by 0
  // (3/4 truncated). None of them scales or records, so task 1 keeps 400. The next real box,
  // 800x600, scales from the last recorded 400x300: the zone's right goes from 80 to 160, the
  // thermocouple's y from 150 to 300, and the default outline of 100 becomes 200.
  TTestMap* m = Make();
  THtrPad* z = Zone(m, 1, 40, 30, 80, 60);
  TTC* tc = Thermo(m, 1, 100, 150, 1);
  for (auto [w, h] : {std::pair{0, 0}, std::pair{300, 0}, std::pair{-10, 100}, std::pair{1, 1}}) {
    m->SetBounds(0, 0, w, h);
    EXPECT_DOUBLE_EQ(z->Right, 80) << w << "x" << h;
    EXPECT_DOUBLE_EQ(tc->Y, 150);
    EXPECT_EQ(m->GetRepair(1)->MapWidth, 400);
  }
  m->SetBounds(0, 0, 800, 600);
  EXPECT_DOUBLE_EQ(z->Right, 160);
  EXPECT_DOUBLE_EQ(tc->Y, 300);
  EXPECT_EQ(m->GetRepWidth(), 200);
}

// The owner is in design mode, so Loaded leaves the control unready: no buffers and no menus.
// Resizing then does not scale the records.
TEST_F(MapTest, ADesignedControlNeverBecomesReady) {
  TComponent designer(nullptr);
  designer.SetDesigning(true);
  auto* m = new TTestMap(&designer);
  m->SetBounds(0, 0, 400, 300);
  THtrPad* z = Zone(m, 1, 40, 30, 80, 60);
  m->Loaded();
  EXPECT_FALSE(m->mReady);
  EXPECT_EQ(m->mBufferDC[0], nullptr);
  EXPECT_EQ(m->mTCMenu, nullptr);
  m->SetBounds(0, 0, 800, 600);
  EXPECT_DOUBLE_EQ(z->Left, 40);
  EXPECT_EQ(m->mBufferDC[0], nullptr);
  // It paints without buffers: the outline on the control colour, and the strip.
  m->SetColor(clWhite);
  // Without buffers the control still paints straight to its window. At 500x300 the map box is
  // 400x300, so (200,150) is the centre of the default yellow outline and (5,5) shows the white
  // control colour. Column 450 lies in the strip, which is white darkened by 10 per channel to
  // 245.
  m->SetBounds(0, 0, 500, 300);
  m->Repaint();
  EXPECT_EQ(Shown(m, 200, 150), kYellow);
  EXPECT_EQ(Shown(m, 5, 5), kWhite);
  EXPECT_EQ(Shown(m, 450, 100), RGB(245, 245, 245));
}

// ---- Repair setters and events -------------------------------------------------------------------

TEST_F(MapTest, AngleIsTheMagnitudeModulo91) {
  // The stored angle is |a| % 91, so it always lies in 0 to 90: 100 gives 9, 180 gives 89, and 91
  // gives 0. For INT_MIN the result 37 equals 2147483648 - 91 * 23598721, which shows the
  // magnitude is taken as 2147483648. Setting -90 stores the same 90 as before and fires nothing.
  TTestMap* m = Make();
  struct Case {
    int a, stored;
  } cases[] = {{45, 45}, {91, 0}, {100, 9}, {-45, 45}, {180, 89}, {-100, 9}, {-2147483647 - 1, 37}, {90, 90}};
  for (const Case& c : cases) {
    m->SetRepAng(c.a);
    EXPECT_EQ(m->GetRepAng(), c.stored) << c.a;
  }
  const int before = changes;
  m->SetRepAng(-90);  // the same angle
  EXPECT_EQ(changes, before);
}

TEST_F(MapTest, SidesAreMagnitudesAndMoveTogetherWhenSymmetric) {
  // SetRepairBounds sets 120x70 before each case. The outline starts symmetric, so a width of -50
  // is stored as 50 and the height follows it. The same happens when the height is set.
  TTestMap* m = Make();
  m->SetRepairBounds(120, 70);
  m->SetRepWidth(-50);
  EXPECT_EQ(m->GetRepWidth(), 50);
  EXPECT_EQ(m->GetRepHeight(), 50);
  m->SetRepairBounds(120, 70);
  m->SetRepHeight(-50);
  EXPECT_EQ(m->GetRepWidth(), 50);
  EXPECT_EQ(m->GetRepHeight(), 50);
  // Only the side being set is compared.
  m->SetRepairBounds(120, 70);
  int before = changes;
  // The width is already 120, so nothing changes and nothing fires, even though the height differs
  // from the width.
  m->SetRepWidth(120);
  EXPECT_EQ(m->GetRepHeight(), 70);
  EXPECT_EQ(changes, before);

  // With RepSymmetric cleared, setting the height changes the height alone.
  m->GetRepair(0)->RepSymmetric = false;
  m->SetRepHeight(80);
  EXPECT_EQ(m->GetRepWidth(), 120);
  EXPECT_EQ(m->GetRepHeight(), 80);

  // The offsets also store magnitudes. Setting 20 over 20 fires nothing, and setting -7 over 0
  // fires once.
  m->SetRepHorz(-20);
  EXPECT_EQ(m->GetRepHorz(), 20);
  before = changes;
  m->SetRepHorz(20);
  EXPECT_EQ(changes, before);
  m->SetRepVert(-7);
  EXPECT_EQ(m->GetRepVert(), 7);
  EXPECT_EQ(changes, before + 1);
}

TEST_F(MapTest, ChangingSymmetrySquaresTheOutlineWithinTheMapBox) {
  // Turning symmetry on squares the outline to its larger side, capped by the smaller side of the
  // map box (300 of 400x300). So 250x100 gives 250, 500x100 gives 300, and 100x280 gives 280. Each
  // change of the flag fires once; clearing it a second time fires nothing.
  TTestMap* m = Make();
  struct Case {
    double w, h;
    int side;
  } cases[] = {{250, 100, 250}, {500, 100, 300}, {100, 280, 280}};
  for (const Case& c : cases) {
    m->GetRepair(0)->RepSymmetric = false;
    m->SetRepairBounds(c.w, c.h);
    int before = changes;
    m->SetSymmetric(true);
    EXPECT_EQ(m->GetRepWidth(), c.side);
    EXPECT_EQ(m->GetRepHeight(), c.side);
    EXPECT_EQ(changes, before + 1);
    // Clearing squares again (the square stays) and fires again.
    m->SetSymmetric(false);
    EXPECT_EQ(m->GetRepWidth(), c.side);
    EXPECT_EQ(m->GetRepHeight(), c.side);
    EXPECT_EQ(changes, before + 2);
    m->SetSymmetric(false);
    EXPECT_EQ(changes, before + 2);
  }
  // Before any size the box is 0 by 0.
  TDXAlpha fresh(nullptr);
  // A new control starts symmetric, so this clear is a change. It squares inside a map box that is
  // still 0 by 0, so both sides become 0.
  fresh.SetSymmetric(false);
  EXPECT_EQ(fresh.GetRepWidth(), 0);
  EXPECT_EQ(fresh.GetRepHeight(), 0);
}

TEST_F(MapTest, WhichSettersFireOnChangeRepair) {
  // The font f is passed to SetTempFont below, which copies its settings rather than keeping the
  // pointer.
  TTestMap* m = Make();
  TFont f;
  f.SetName("Arial");
  struct Case {
    const char* what;
    std::function<void()> call;
    int fires;
  } cases[] = {
      {"SetColor (even unchanged)", [&] { m->SetColor(m->Color); }, 1},
      {"SetHtr1Color", [&] { m->SetHtr1Color(clGreen); }, 1},
      {"SetHtr1Color same", [&] { m->SetHtr1Color(clGreen); }, 0},
      {"SetHtr2Color", [&] { m->SetHtr2Color(clGreen); }, 1},
      {"SetRepColor", [&] { m->SetRepColor(clAqua); }, 1},
      {"SetTCColor same", [&] { m->SetTCColor(clRed); }, 0},
      {"SetRepShape", [&] { m->SetRepShape(rsRoundRect); }, 1},
      {"SetRepShape same", [&] { m->SetRepShape(rsRoundRect); }, 0},
      {"SetRepairBounds same", [&] { m->SetRepairBounds(100, 100); }, 1},
      {"SetFont", [&] { m->SetFont(&f); }, 0},
      {"SetTempFont", [&] { m->SetTempFont(&f); }, 0},
      {"SetUnits", [&] { m->SetUnits(tImperial); }, 0},
      {"SetRunStatus", [&] { m->SetRunStatus(ssRunning); }, 0},
      {"NewHeater", [&] { m->NewHeater(1, 0); }, 0},
  };
  // All rows run on the same control in order, so each "same" row compares with the row before it.
  // TCColor starts red, so setting red fires nothing. SetRepairBounds fires even with the default
  // 100 by 100. Fonts, units, run status and new records do not report a repair change.
  for (const Case& c : cases) {
    const int before = changes;
    c.call();
    EXPECT_EQ(changes - before, c.fires) << c.what;
  }
  // The font's name has arrived, but TempFont is a different object from f.
  EXPECT_EQ(m->TempFont->GetName(), "Arial");
  EXPECT_NE(m->TempFont, &f);
}

TEST_F(MapTest, RepairChangesRepaintByRunStatus) {
  // Not ready yet: a colour change in ssMapEdit repaints nothing, but is reported.
  TTestMap* early = Make(400, 300, false);
  // The colour change on an unloaded control repaints nothing, yet still fires OnChangeRepair.
  early->SetRunStatus(ssMapEdit);
  EXPECT_EQ(PaintsAfter(early, [&] { early->SetRepColor(clAqua); }), 0);
  EXPECT_EQ(changes, 1);

  TTestMap* m = Make();
  // The second control is moved 420 down so its window does not overlap the first control's 300
  // rows; both sit on the same form.
  m->SetBounds(0, 420, 400, 300);
  // ssRepair: the whole control is invalidated; the buffers are left as they are.
  EXPECT_EQ(PaintsAfter(m, [&] { m->SetRepColor(clAqua); }), 1);
  // mLabelHeight is still 0, which shows that ssRepair invalidated the window without drawing the
  // buffers.
  EXPECT_EQ(m->mLabelHeight, 0);
  // To ssRunning on a ready control the buffers are redrawn (the heights measured) first.
  EXPECT_EQ(PaintsAfter(m, [&] { m->SetRunStatus(ssRunning); }), 1);
  EXPECT_GT(m->mLabelHeight, 0);
  EXPECT_GT(m->mTempHeight, 0);
  // Back to ssRepair: only invalidated.
  m->mLabelHeight = -5;
  EXPECT_EQ(PaintsAfter(m, [&] { m->SetRunStatus(ssRepair); }), 1);
  EXPECT_EQ(m->mLabelHeight, -5);
  EXPECT_EQ(PaintsAfter(m, [&] { m->SetRunStatus(ssRepair); }), 0);
}

// ---- Life --------------------------------------------------------------------------------------

TEST_F(MapTest, LoadedMakesBuffersAndMenus) {
  // Loaded makes three device contexts, each with a bitmap the size of the map box, plus the two
  // pop-up menus owned by the control.
  TTestMap* m = Make();
  EXPECT_TRUE(m->mReady);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(m->mBufferDC[i], nullptr);
    BITMAP bm{};
    ASSERT_GT(GetObjectA(m->mBufferBitmap[i], sizeof(bm), &bm), 0);
    EXPECT_EQ(bm.bmWidth, 400);
    EXPECT_EQ(bm.bmHeight, 300);
  }
  ASSERT_NE(m->mTCMenu, nullptr);
  ASSERT_NE(m->mZoneMenu, nullptr);
  ASSERT_EQ(m->mTCMenu->Items->Count(), 2);
  EXPECT_EQ(m->mTCMenu->Items->GetItem(0)->GetCaption(), "Remove Thermocouple");
  EXPECT_EQ(m->mTCMenu->Items->GetItem(1)->GetCaption(), "Acceptance TC");
  ASSERT_EQ(m->mZoneMenu->Items->Count(), 1);
  EXPECT_EQ(m->mZoneMenu->Items->GetItem(0)->GetCaption(), "Remove Zone");
  EXPECT_EQ(m->mTCMenu->Owner, m);
}

// A map box without area still gets (the smallest) buffers, as the screen's bitmaps do:
// nothing to report, and the control works once it has a size.
TEST_F(MapTest, AControlLoadedWithoutSizeGetsBuffersAllTheSame) {
  // A dialog with no scripted answer reaches this handler, so failures collects any message raised
  // while a zero-size control loads.
  std::vector<std::string> failures;
  sc::SetUnexpectedHandler([&](const std::string& msg) { failures.push_back(msg); });
  {
    sc::Session s;
    // The 0x0 control still gets its buffers, but no map size is recorded until SetBounds gives
    // one. Then 40 is recorded without scaling. The default 100 by 100 outline therefore covers
    // the whole 40 by 30 copy, and (0,0) is yellow.
    TTestMap* m = Make(0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(m->quits, 0);
    EXPECT_TRUE(m->mReady);
    EXPECT_NE(m->mBufferBitmap[0], nullptr);
    EXPECT_EQ(m->GetRepair(0)->MapWidth, 0);
    m->SetRunStatus(ssMapEdit);
    m->SetBounds(0, 0, 40, 30);
    EXPECT_EQ(m->GetRepair(0)->MapWidth, 40);
    TBitmap bmp;
    EXPECT_TRUE(m->CopyToBitmap(&bmp, 40, 30));
    EXPECT_EQ(static_cast<COLORREF>(bmp.Canvas->GetPixel(0, 0)), kYellow);  // the outline covers it all
  }
  sc::SetUnexpectedHandler(nullptr);
  EXPECT_TRUE(failures.empty());
}

TEST_F(MapTest, MenuCommandsActOnTheSelectionAndReportTheChange) {
  // The menu handlers act on mCurSel. Toggling Accept and removing each fire OnChangeRepair once,
  // and removal also clears both selections. With nothing selected, each handler raises
  // EAssertionFailed.
  TTestMap* m = Make();
  m->SetRunStatus(ssMapEdit);
  THtrPad* z = Zone(m, 1, 10, 10, 100, 100);
  TTC* tc = Thermo(m, 2, 50, 50);
  m->mCurSel = TMapSelection{nullptr, tc, -1, -1};
  m->mPrevSel = m->mCurSel;
  m->muTCAcceptClick(nullptr);
  EXPECT_FALSE(tc->Accept);
  EXPECT_EQ(changes, 1);
  m->muRemoveTCClick(nullptr);
  EXPECT_TRUE(m->TCs(-1).empty());
  EXPECT_EQ(m->mCurSel, TMapSelection());
  EXPECT_EQ(m->mPrevSel, TMapSelection());
  EXPECT_EQ(changes, 2);
  EXPECT_THROW(m->muRemoveTCClick(nullptr), EAssertionFailed);
  m->mCurSel = TMapSelection{z, nullptr, -1, 0};
  m->muRemoveZoneClick(nullptr);
  EXPECT_TRUE(m->Heaters(-1).empty());
  EXPECT_EQ(changes, 3);
  EXPECT_THROW(m->muRemoveZoneClick(nullptr), EAssertionFailed);
  EXPECT_THROW(m->muTCAcceptClick(nullptr), EAssertionFailed);
}

TEST_F(MapTest, DesigningANewItemArmsThePlacement) {
  // Arming a placement clears the current selection but leaves mPrevSel naming z, and it sets the
  // cross cursor. DesignNewTC then switches the armed kind to a thermocouple.
  TTestMap* m = Make();
  THtrPad* z = Zone(m, 1, 10, 10, 100, 100);
  m->mCurSel = TMapSelection{z, nullptr, -1, 0};
  m->mPrevSel = m->mCurSel;
  m->DesignNewHeater();
  EXPECT_EQ(m->mEditState, esPlaceHeater);
  EXPECT_EQ(m->mCurSel, TMapSelection());
  EXPECT_EQ(m->mPrevSel.pHeater, z);
  EXPECT_EQ(m->Cursor, crCross);
  m->DesignNewTC();
  EXPECT_EQ(m->mEditState, esPlaceTC);
}

// ---- Form descriptions and registration ------------------------------------------------------

class TMapForm : public TForm {
  // CLASS_INFO makes the form class known to the streaming code, so the description's outer object
  // can be built as a TMapForm.
  CLASS_INFO(TMapForm, TForm)

 public:
  // Register runs before the text is read, so the reader can find TDXAlpha by name.
  // InitInheritedComponent then builds the child and assigns it to the published Map field.
  TMapForm(TComponent* AOwner, const char* text) : TForm(AOwner) {
    Dxalpha::Register();
    InitInheritedComponent(text);
  }
  TDXAlpha* Map = nullptr;
};

}  // namespace

// This publishes the field under the name Map, the same name as the object in the descriptions
// below.
PUBLISHED(TMapForm) { published.Field("Map", &TMapForm::Map); }

namespace {

// The control's own properties come last, in declaration order, after those it inherits, so only
// the tail of the list is compared.
TEST_F(MapTest, PublishedPropertiesInOrderWithTheirDefaults) {
  std::vector<std::string> names;
  for (const TPropInfo* p : TDXAlpha::StaticClass()->PublishedProps()) names.push_back(p->Name.c_str());
  const std::vector<std::string> own = {
      "Align",        "Anchors",       "Color",          "RepairVert",      "RepairHorz",   "Font",
      "Heater1Color", "Heater2Color",  "ParentColor",    "ParentFont",      "RepairColor",  "RepairHeight",
      "RepairSymmetric", "RepairWidth", "RepairAngle",   "Shape",           "TempFont",     "TCColor",
      "TempUnits",    "Visible",       "OnMouseDown",    "OnMouseUp",       "OnMouseMove",  "OnChangeRepair",
      "OnLoadMap",    "OnResize"};
  // names.end() minus own.size() is where that tail starts. The ASSERT keeps this subtraction
  // inside the vector.
  ASSERT_GE(names.size(), own.size());
  EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(own.size()), names.end()), own);

  // Constructor values, and which of them a description leaves out.
  TDXAlpha m(nullptr);
  // These are the values after construction: run status starts at ssRepair, and ParentColor is
  // set, so the control takes its parent's colour.
  EXPECT_EQ(m.Heater1Color, clRed);
  EXPECT_EQ(m.Heater2Color, clBlue);
  EXPECT_EQ(m.RepairColor, clYellow);
  EXPECT_EQ(m.TCColor, clRed);
  EXPECT_EQ(m.TempUnits, tMetric);
  EXPECT_EQ(m.GetRunStatus(), ssRepair);
  EXPECT_EQ(m.GetRepVert(), 0);
  EXPECT_EQ(m.GetRepHorz(), 0);
  EXPECT_TRUE(m.ParentColor);
  // IsStored false means a form writer leaves the property out. The offsets are 0 after
  // construction, while their declared default is 10, so both are written.
  auto stored = [&](const char* n) { return GetPropInfo(&m, n)->IsStored(&m); };
  for (const char* n : {"Heater1Color", "Heater2Color", "RepairColor", "TCColor", "RepairHeight", "RepairWidth",
                        "RepairSymmetric", "RepairAngle", "Shape", "TempUnits", "Color", "ParentColor"})
    EXPECT_FALSE(stored(n)) << n;
  EXPECT_TRUE(stored("RepairVert"));  // 0, the declared default being 10
  EXPECT_TRUE(stored("RepairHorz"));
}

TEST_F(MapTest, FormDescriptionRoundTrip) {
  // The control in this description is 500x300, so its map box is 400x300.
  TMapForm form1(nullptr, R"(object MapForm: TMapForm
  Width = 600
  Height = 500
  object Map: TDXAlpha
    Left = 8
    Top = 8
    Width = 500
    Height = 300
    RepairVert = 11
    RepairHorz = 10
    RepairHeight = 80
    RepairSymmetric = False
    RepairWidth = 120
    RepairAngle = 30
    Shape = rsRoundRect
    TempUnits = tImperial
    Heater2Color = clLime
  end
end
)");
  TDXAlpha* m = form1.Map;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetRect(), TRect(0, 0, 400, 300));
  EXPECT_EQ(m->GetRepVert(), 11);
  EXPECT_EQ(m->GetRepHorz(), 10);
  EXPECT_EQ(m->GetRepWidth(), 120);
  EXPECT_EQ(m->GetRepHeight(), 80);
  EXPECT_EQ(m->GetRepShape(), rsRoundRect);
  EXPECT_EQ(m->TempUnits, tImperial);
  EXPECT_EQ(m->Heater2Color, clLime);
  TBitmap bmp;
  EXPECT_TRUE(m->CopyToBitmap(&bmp, 40, 30));  // loaded: ready

  // The written text keeps RepairVert = 11. It leaves out RepairHorz, whose 10 equals the declared
  // default, and the default Heater1Color. Reading it back turns RepairHorz into the constructor's
  // 0.
  const std::string out = WriteForm(&form1).str();
  EXPECT_NE(out.find("RepairVert = 11"), std::string::npos) << out;
  EXPECT_EQ(out.find("RepairHorz"), std::string::npos) << out;
  EXPECT_EQ(out.find("Heater1Color"), std::string::npos) << out;
  TMapForm form2(nullptr, out.c_str());
  EXPECT_EQ(form2.Map->GetRepVert(), 11);
  EXPECT_EQ(form2.Map->GetRepHorz(), 0);  // 10 is the declared default: back as 0
  EXPECT_EQ(form2.Map->GetRepWidth(), 120);
  EXPECT_EQ(form2.Map->GetRepHeight(), 80);
  EXPECT_EQ(form2.Map->GetRepAng(), 30);
  EXPECT_FALSE(form2.Map->GetSymmetric());
  EXPECT_EQ(form2.Map->Heater2Color, clLime);
}

TEST_F(MapTest, RegistersOnceOnTheTessaryPage) {
  // A second Register adds no second entry to the palette page, and the class can still be found
  // by name.
  Dxalpha::Register();
  Dxalpha::Register();
  auto page = PaletteClasses("Tessary");
  EXPECT_EQ(std::count(page.begin(), page.end(), TDXAlpha::StaticClass()), 1);
  EXPECT_EQ(GetClass("TDXAlpha"), TDXAlpha::StaticClass());
}

// ---- Pixels ------------------------------------------------------------------------------------

TEST_F(MapTest, TheStripBesideOrBelowTheMapIsAShadeDarker) {
  // Each case sets a tiny outline so the centre carries no colour, then checks both corners of the
  // map box and, where there is one, the strip. The strip is the control colour minus 10 per
  // channel, floored at 0: (100,150,200) gives (90,140,190) and (5,10,250) gives (0,0,240). A
  // control 401 wide has a strip one column wide, at x 400.
  struct Case {
    int w, h;
    TColor color;
    int sx, sy;  // a pixel of the strip, or -1: there is none
    COLORREF strip;
  } cases[] = {
      {400, 300, MakeColor(RGB(100, 150, 200)), -1, -1, 0},
      {500, 300, MakeColor(RGB(100, 150, 200)), 450, 150, RGB(90, 140, 190)},
      {400, 400, MakeColor(RGB(100, 150, 200)), 200, 350, RGB(90, 140, 190)},
      {401, 300, MakeColor(RGB(5, 10, 250)), 400, 10, RGB(0, 0, 240)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w * 1000 + c.h);
    TTestMap* m = Make(c.w, c.h);
    m->SetRepairBounds(10, 10);
    m->SetColor(c.color);
    m->Repaint();
    const COLORREF own = ColorToRGB(c.color);
    EXPECT_EQ(Shown(m, 399, 299), own);
    EXPECT_EQ(Shown(m, 0, 0), own);
    if (c.sx >= 0) {
      EXPECT_EQ(Shown(m, c.sx, c.sy), c.strip);
      EXPECT_EQ(Shown(m, c.w - 1, c.h - 1), c.strip);
    }
    // Deleting removes this control's window before the next case makes a new one at the same
    // place on the form.
    delete m;
  }
}

// A control that takes its colour from its parent (as it does from construction) follows
// the parent's colour changes: the map as well as the strip beside it, in every status.
TEST_F(MapTest, AColourTakenFromTheParentReachesTheMapAndTheStrip) {
  // This runs once per status. The control is made after the form colour is set, so its starting
  // colour comes from the form.
  for (szRunSS status : {ssRepair, ssMapEdit, ssRunning}) {
    SCOPED_TRACE(static_cast<int>(status));
    form.SetColor(clWhite);
    TTestMap* m = Make(500, 300);
    ASSERT_TRUE(m->ParentColor);
    m->SetRepairBounds(10, 10);
    m->SetRunStatus(status);
    m->Repaint();
    ASSERT_EQ(Shown(m, 50, 50), kWhite);
    changes = 0;
    // Only the form's colour changes. It must reach the control's Color, keep ParentColor set, and
    // show in both the map and the strip. OnChangeRepair must not fire, and changes was reset just
    // before to check that.
    form.SetColor(MakeColor(RGB(100, 150, 200)));
    m->Repaint();
    EXPECT_EQ(m->Color, MakeColor(RGB(100, 150, 200)));
    EXPECT_TRUE(m->ParentColor);
    EXPECT_EQ(Shown(m, 50, 50), RGB(100, 150, 200)) << "the map";
    EXPECT_EQ(Shown(m, 399, 299), RGB(100, 150, 200));
    EXPECT_EQ(Shown(m, 450, 150), RGB(90, 140, 190)) << "the strip";
    EXPECT_EQ(changes, 0) << "the parent changed, not the map";
    delete m;
  }
}

TEST_F(MapTest, ZonesShowTheOutlineTintedWithTheTaskColour) {
  // The 200x150 outline centred in 400x300 spans (100,75) to (300,225). Both tasks have a zone
  // over most of the map, so the colour shown comes from the current task. As AND tints: yellow
  // AND red is red and black AND red is black. Task 1's blue gives yellow AND blue = 0, and lime
  // gives lime.
  TTestMap* m = Make();
  m->SetColor(clBlack);
  m->SetRepairBounds(200, 150);  // (100, 75) to (300, 225)
  m->SetRepShape(rsRoundRect);
  Zone(m, 1, 20, 20, 380, 280, 0);
  Zone(m, 2, 20, 20, 380, 280, 1);
  m->SetRunStatus(ssMapEdit);
  m->Repaint();
  EXPECT_EQ(Shown(m, 200, 150), kRed);    // yellow AND red
  EXPECT_EQ(Shown(m, 50, 250), kBlack);   // black stays black
  EXPECT_EQ(Shown(m, 10, 10), kBlack);    // outside the zone
  // The zone's first and last columns, 20 and 379, carry the gray frame.
  EXPECT_EQ(Shown(m, 20, 150), RGB(128, 128, 128));  // the gray frame
  EXPECT_EQ(Shown(m, 379, 150), RGB(128, 128, 128));
  m->SetTaskNo(1);
  m->Repaint();
  EXPECT_EQ(Shown(m, 200, 150), RGB(0, 0, 0));  // yellow AND blue
  m->SetHtr2Color(clLime);
  m->Repaint();
  EXPECT_EQ(Shown(m, 200, 150), kLime);

  // On white, in a copy: the tint shows over the background too.
  m->SetTaskNo(0);
  // The copy is drawn on white, so the zone's tint also shows outside the outline: white AND red
  // is red at (50,250).
  TBitmap bmp;
  ASSERT_TRUE(m->CopyToBitmap(&bmp, 400, 300));
  EXPECT_EQ(static_cast<COLORREF>(bmp.Canvas->GetPixel(50, 250)), kRed);
  EXPECT_EQ(static_cast<COLORREF>(bmp.Canvas->GetPixel(200, 150)), kRed);
  EXPECT_EQ(static_cast<COLORREF>(bmp.Canvas->GetPixel(10, 10)), kWhite);
}

TEST_F(MapTest, TheOutlineTurnsAboutTheMapCentre) {
  // Setting the width to 200 with symmetry on also sets the height to 200. Symmetry is then
  // cleared and the height set to 100, giving (100,100) to (300,200) around the centre (200,150).
  TTestMap* m = Make();
  m->SetColor(clWhite);
  m->SetRepWidth(200);
  m->GetRepair(0)->RepSymmetric = false;
  m->SetRepHeight(100);  // (100, 100) to (300, 200)
  for (szRunSS status : {ssRepair, ssMapEdit}) {
    SCOPED_TRACE(status);
    m->SetRunStatus(status);
    m->SetRepAng(0);
    m->Repaint();
    EXPECT_EQ(Shown(m, 280, 150), kYellow);
    EXPECT_EQ(Shown(m, 200, 240), kWhite);
    EXPECT_EQ(Shown(m, 200, 150), kYellow);
    m->SetRepAng(90);  // 100 wide, 200 high about (200, 150)
    m->Repaint();
    // At 90 the outline spans x 150 to 250 and y 50 to 250. So (280,150) now falls outside, while
    // (200,240) and (200,60) fall inside, in both statuses.
    EXPECT_EQ(Shown(m, 280, 150), kWhite);
    EXPECT_EQ(Shown(m, 200, 240), kYellow);
    EXPECT_EQ(Shown(m, 200, 60), kYellow);
    EXPECT_EQ(Shown(m, 200, 150), kYellow);
  }
  // A round rectangle without corner sizes has square corners.
  m->SetRepAng(0);
  // The point (101,101) lies just inside the corner. The round rectangle keeps it filled, while
  // the ellipse leaves it as background.
  m->SetRepShape(rsRoundRect);
  m->Repaint();
  EXPECT_EQ(Shown(m, 101, 101), kYellow);
  m->SetRepShape(rsEllipse);
  m->Repaint();
  EXPECT_EQ(Shown(m, 101, 101), kWhite);
}

TEST_F(MapTest, ZonesAndThermocouplesAreDrawnWithTheirLabels) {
  // The 10x10 outline in the centre stays clear of the records placed here, and ssMapEdit draws
  // zones and thermocouples on the white map.
  TTestMap* m = Make();
  m->SetColor(clWhite);
  m->SetRepairBounds(10, 10);
  m->SetTCColor(clLime);
  m->SetRunStatus(ssMapEdit);
  Zone(m, 3, 20, 20, 120, 80);
  Zone(m, -1, 200, 20, 300, 80);     // being drawn: tinted and framed, no label
  // The edges 20 and 20.9 truncate to a zone with no width.
  Zone(m, 4, 20, 150, 20.9, 250);    // empty: nothing at all
  TTC* plain = Thermo(m, 12, 60, 200);
  TTC* lead = Thermo(m, 13, 160, 200);
  TTC* control = Thermo(m, 14, 260, 200);
  TTC* both = Thermo(m, 15, 360, 200);
  TTC* placing = Thermo(m, -1, 60, 270);
  lead->Lead = true;
  control->Control = true;
  both->Lead = both->Control = true;
  m->Repaint();
  // lh is measured by the paint above and sizes the label boxes checked below.
  const int lh = m->mLabelHeight;
  ASSERT_GT(lh, 0);
  // The zone's label is looked for 4 pixels inside its top-left corner, and (60,60) shows white
  // AND red.
  EXPECT_TRUE(Any(m, TRect(24, 24, 116, 24 + lh), kBlack)) << "Zone-3";
  EXPECT_EQ(Shown(m, 60, 60), kRed);  // white AND red
  EXPECT_FALSE(Any(m, TRect(204, 24, 296, 76), kBlack)) << "no label while being drawn";
  EXPECT_EQ(Shown(m, 250, 50), kRed);
  EXPECT_EQ(Shown(m, 200, 50), RGB(128, 128, 128));
  EXPECT_FALSE(Any(m, TRect(18, 148, 24, 252), RGB(128, 128, 128))) << "an empty zone";
  struct Dot {
    TTC* tc;
    COLORREF fill;
  } dots[] = {{plain, kLime}, {lead, kBlue}, {control, kRed}, {both, kBlue}, {placing, kLime}};
  // Expected dot fills: TCColor (lime) with no flag, blue for Lead, red for Control, and blue when
  // both are set. The black ring sits 6 pixels from the centre, and the map shows 7 pixels out.
  // The label, 9 right and 8 up, appears for numbered records and not for -1.
  for (const Dot& d : dots) {
    const TPoint p = m->TCPoint(d.tc);
    EXPECT_EQ(Shown(m, p.x, p.y), d.fill) << d.tc->Number;
    EXPECT_EQ(Shown(m, p.x - 6, p.y), kBlack) << "outline";
    EXPECT_EQ(Shown(m, p.x - 7, p.y), kWhite);
    const bool labelled = !d.tc->IsNew;
    EXPECT_EQ(Any(m, TRect(p.x + 9, p.y - 8, p.x + 50, p.y - 8 + lh), kBlack), labelled) << d.tc->Number;
  }
  // A flashing label shows only in the flash phase.
  plain->Flashing = true;
  // A flashing label is hidden while mFlashPhase is false and shown when it is true. The box
  // starts 9 right and 8 up of plain's dot at (60,200).
  m->Repaint();
  EXPECT_FALSE(Any(m, TRect(69, 192, 110, 192 + lh), kBlack));
  m->mFlashPhase = true;
  m->Repaint();
  EXPECT_TRUE(Any(m, TRect(69, 192, 110, 192 + lh), kBlack));
  // ssRepair shows the outline only.
  m->SetRunStatus(ssRepair);
  // ssRepair draws only the outline, so the zone's point (60,60) and the dot at (60,200) show the
  // white map.
  m->Repaint();
  EXPECT_EQ(Shown(m, 60, 60), kWhite);
  EXPECT_EQ(Shown(m, 60, 200), kWhite);
}

TEST_F(MapTest, CopyToBitmapDrawsAtTheLargest4To3SizeAndComesBack) {
  // The control colour is black and the status ssMapEdit. The copy is drawn on white at the
  // largest 4:3 size that fits: 100x100 gives 100x75, and 101x100 gives 101x75 (75.75 truncated).
  // The records are scaled for the copy and then restored to within 1e-9. Task 0 keeps map width
  // 400, task 1's zone is left alone, and the buffers return to 400x300.
  TTestMap* m = Make();
  m->SetColor(clBlack);
  m->SetRunStatus(ssMapEdit);
  THtrPad* z = Zone(m, 1, 40.5, 30, 80, 60.25);
  TTC* tc = Thermo(m, 1, 123.4, 56.7);
  Zone(m, 2, 10, 10, 30, 30, 1);
  struct Case {
    int w, h, bw, bh;
  } cases[] = {{800, 600, 800, 600}, {100, 100, 100, 75}, {101, 100, 101, 75}, {400, 300, 400, 300}};
  for (const Case& c : cases) {
    TBitmap bmp;
    ASSERT_TRUE(m->CopyToBitmap(&bmp, c.w, c.h));
    EXPECT_EQ(bmp.GetWidth(), c.bw);
    EXPECT_EQ(bmp.GetHeight(), c.bh);
    EXPECT_EQ(static_cast<COLORREF>(bmp.Canvas->GetPixel(1, 1)), kWhite) << "white, not the control colour";
    // Back at the map's own size: records, buffers.
    EXPECT_NEAR(z->Left, 40.5, 1e-9);
    EXPECT_NEAR(z->Bottom, 60.25, 1e-9);
    EXPECT_NEAR(tc->X, 123.4, 1e-9);
    EXPECT_EQ(m->GetRepair(0)->MapWidth, 400);
    EXPECT_DOUBLE_EQ(m->Heaters(1)[0]->Left, 10);  // the other task is not touched
    BITMAP bm{};
    GetObjectA(m->mBufferBitmap[0], sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 400);
    EXPECT_EQ(bm.bmHeight, 300);
  }
  // The control shows its own colour again, and the copy is what it shows.
  m->Repaint();
  // After the copies the window still shows black. A copy at the control's own size shows the zone
  // tint at (60,45) and the dot in the default red TCColor at the truncated point (123,56).
  EXPECT_EQ(Shown(m, 1, 1), kBlack);
  TBitmap same;
  ASSERT_TRUE(m->CopyToBitmap(&same, 400, 300));
  EXPECT_EQ(static_cast<COLORREF>(same.Canvas->GetPixel(60, 45)), kRed);
  EXPECT_EQ(static_cast<COLORREF>(same.Canvas->GetPixel(123, 56)), kRed);  // TCColor dot

  // ssRepair draws the copy on the control colour.
  m->SetRunStatus(ssRepair);
  // In ssRepair the copy is drawn on the control colour. At 100x75 the outline's centre (50,37) is
  // yellow.
  TBitmap repair;
  ASSERT_TRUE(m->CopyToBitmap(&repair, 100, 100));
  EXPECT_EQ(static_cast<COLORREF>(repair.Canvas->GetPixel(1, 1)), kBlack);
  EXPECT_EQ(static_cast<COLORREF>(repair.Canvas->GetPixel(50, 37)), kYellow);

  // Too small for a map: refused, the records untouched.
  for (auto [w, h] : {std::pair{1, 100}, std::pair{100, 0}, std::pair{-5, -5}}) {
    // For 1x100 the 4:3 height is 0, so none of these sizes gives a map box. Each is refused, the
    // bitmap gets no size, and nothing is scaled.
    TBitmap none;
    EXPECT_FALSE(m->CopyToBitmap(&none, w, h));
    EXPECT_EQ(none.GetWidth(), 0);
    EXPECT_DOUBLE_EQ(z->Left, 40.5);
    EXPECT_EQ(m->GetRepair(0)->MapWidth, 400);
  }
}

// ---- Live values ---------------------------------------------------------------------------------

struct LiveData {
  // These stand for the host's arrays: zone temperatures indexed by zone number minus 1, and 32
  // thermocouple temperatures from 100 to 131. The status words and control numbers start at zero.
  double zoneTemps[6] = {11.5, 22.5, 33.5, 44.5, 55.5, 66.5};
  double tcTemps[32];
  int info[32] = {};
  int control[6] = {};
  LiveData() {
    for (int i = 0; i < 32; ++i) tcTemps[i] = 100 + i;
  }
};

// Values go to records of the current task, matched by number. Zone 2 reads index 1 (22.5); the -1
// zone and task 1's zone keep 0.
TEST_F(MapTest, LiveValuesGoToTheNumberedRecordsOfTheCurrentTask) {
  TTestMap* m = Make();
  THtrPad* z2 = Zone(m, 2, 10, 10, 100, 100);
  THtrPad* placing = Zone(m, -1, 200, 10, 300, 100);
  THtrPad* other = Zone(m, 3, 10, 10, 100, 100, 1);
  TTC* t1 = Thermo(m, 1, 50, 150);
  TTC* t3 = Thermo(m, 3, 150, 150);
  TTC* t32 = Thermo(m, 32, 250, 150);
  TTC* t9 = Thermo(m, 9, 50, 50, 1);
  LiveData live;
  m->UpdateZones(live.zoneTemps);
  EXPECT_DOUBLE_EQ(z2->Temp, 22.5);
  EXPECT_DOUBLE_EQ(placing->Temp, 0.0);
  EXPECT_DOUBLE_EQ(other->Temp, 0.0);

  // The cases show how the words are read. The low 7 bits are the status (0x85 gives 5, 0x7F gives
  // 127), 0x80 sets Flashing, and 0x100 is dropped. The control array lists control thermocouple
  // numbers (3 and 1 here; 40 matches none). The last argument names the Lead thermocouple, here
  // 3.
  live.info[0] = 0x85;   // status 5, flashing
  live.info[2] = 0x100;  // higher bits ignored: status 0
  live.info[31] = 0x7F;
  live.control[0] = 3;
  live.control[3] = 1;
  live.control[5] = 40;  // names no thermocouple
  m->UpdateTCs(live.tcTemps, live.info, live.control, 3);
  EXPECT_DOUBLE_EQ(t1->Temp, 100);
  EXPECT_EQ(t1->Status, 5);
  EXPECT_TRUE(t1->Flashing);
  EXPECT_TRUE(t1->Control);
  EXPECT_FALSE(t1->Lead);
  EXPECT_EQ(t3->Status, 0);
  EXPECT_FALSE(t3->Flashing);
  EXPECT_TRUE(t3->Lead && t3->Control);
  // Thermocouple 32 reads index 31, which holds 100 + 31.
  EXPECT_DOUBLE_EQ(t32->Temp, 131);
  EXPECT_EQ(t32->Status, 127);
  EXPECT_FALSE(t32->Control);
  EXPECT_DOUBLE_EQ(t9->Temp, 0.0);  // the other task keeps what it had
  // Lead 0 names none; the flags follow each update.
  live.control[0] = 0;
  // Lead and Control are worked out afresh on each update. With entry 3 gone and lead 0,
  // thermocouple 3 loses both flags, while thermocouple 1 keeps Control through the entry at index
  // 3.
  m->UpdateTCs(live.tcTemps, live.info, live.control, 0);
  EXPECT_FALSE(t3->Lead || t3->Control);
  EXPECT_TRUE(t1->Control);
}

// The control is in ssRunning, with one zone and two thermocouples whose label areas lie apart.
TEST_F(MapTest, LiveValuesRepaintOnlyWhatShowsThem) {
  TTestMap* m = Make();
  m->SetRunStatus(ssRunning);
  Zone(m, 1, 10, 10, 100, 100);
  TTC* tc = Thermo(m, 1, 200, 150);
  TTC* steady = Thermo(m, 2, 300, 250);
  LiveData live;
  // One zone gets a value, so the repaint covers exactly its rectangle, (10,10,100,100).
  EXPECT_EQ(PaintsAfter(m, [&] { m->UpdateZones(live.zoneTemps); }), 1);
  EXPECT_EQ(m->dirty, TRect(10, 10, 100, 100));
  live.info[0] = 0x80;
  // Both thermocouples get new temperatures, so both label rectangles are invalidated and dirty is
  // their union.
  PaintsAfter(m, [&] { m->UpdateTCs(live.tcTemps, live.info, live.control, 0); });
  RECT both;
  const RECT a = m->TCLabelRect(tc), b = m->TCLabelRect(steady);
  UnionRect(&both, &a, &b);
  EXPECT_EQ(m->dirty, TRect(both));
  // Each flash call repaints the flashing labels, whether or not the phase changed.
  for (bool phase : {true, true, false}) {
    EXPECT_EQ(PaintsAfter(m, [&] { m->SetFlash(phase); }), 1);
    EXPECT_EQ(m->dirty, m->TCLabelRect(tc));
  }
  // Once no thermocouple is flashing, SetFlash invalidates nothing.
  live.info[0] = 0;
  m->UpdateTCs(live.tcTemps, live.info, live.control, 0);
  EXPECT_EQ(PaintsAfter(m, [&] { m->SetFlash(true); }), 0);
}

TEST_F(MapTest, TemperatureTexts) {
  // The conversion works out as 21.5 * 9 / 5 + 32 = 70.7 in Imperial units. For a thermocouple,
  // exactly 310.0 and 305.0 show fixed texts in either unit, while 309.96 shows its rounded value,
  // 310.0. A zone at 310.0 also shows the number. One decimal is shown, so -12.34 gives -12.3.
  TTestMap* m = Make();
  struct Case {
    double celsius;
    bool tc;
    eTempUnits unit;
    const char* text;
  } cases[] = {
      {21.5, false, tMetric, "21.5\xBA" "C"},   {21.5, false, tImperial, "70.7\xBA" "F"},
      {310.0, true, tImperial, "Open/Ct"},     {305.0, true, tMetric, "TC Rev"},
      {309.96, true, tMetric, "310.0\xBA" "C"}, {310.0, false, tMetric, "310.0\xBA" "C"},
      {0.0, true, tImperial, "32.0\xBA" "F"},   {-12.34, false, tMetric, "-12.3\xBA" "C"},
  };
  for (const Case& c : cases) {
    m->SetUnits(c.unit);
    EXPECT_EQ(std::string(m->TempText(c.celsius, c.tc).c_str()), c.text) << c.celsius;
  }
  // The decimal mark comes from FormatSettings. The old mark is saved and put back, and since
  // EXPECT_EQ does not return early, later cases always see it again.
  const char saved = FormatSettings.DecimalSeparator;
  FormatSettings.DecimalSeparator = ',';
  m->SetUnits(tMetric);
  EXPECT_EQ(std::string(m->TempText(21.5, false).c_str()), "21,5\xBA" "C");
  FormatSettings.DecimalSeparator = saved;
}

TEST_F(MapTest, RunningShowsStateColoursTemperaturesAndFlashingLabels) {
  // Three thermocouples run in ssRunning: one flashing with status 5, one with status 3, and one
  // with status 0.
  TTestMap* m = Make();
  m->SetColor(clWhite);
  m->SetRepairBounds(10, 10);
  Zone(m, 1, 20, 20, 180, 120);
  TTC* flashing = Thermo(m, 1, 60, 200);
  TTC* red = Thermo(m, 2, 260, 200);
  TTC* plain = Thermo(m, 3, 60, 260);
  LiveData live;
  live.info[0] = 0x85;  // colours of index 0: black on black, opaque
  live.info[1] = 3;     // red on light red
  m->SetRunStatus(ssRunning);
  m->UpdateZones(live.zoneTemps);
  m->UpdateTCs(live.tcTemps, live.info, live.control, 0);
  const int lh = m->mLabelHeight;
  // The label box sits 9 right and 8 up of the dot and is lh high. The temperature line sits 8
  // right of the dot, starts lh - 7 below it, and is mTempHeight high.
  auto labelBox = [&](TTC* tc) {
    const TPoint p = m->TCPoint(tc);
    return TRect(p.x + 9, p.y - 8, p.x + 50, p.y - 8 + lh);
  };
  auto tempBox = [&](TTC* tc) {
    const TPoint p = m->TCPoint(tc);
    return TRect(p.x + 8, p.y + lh - 7, p.x + 50, p.y + lh - 7 + m->mTempHeight);
  };
  const COLORREF lightRed = RGB(0xE7, 0xA5, 0xA5);
  // With the flash phase off, the flashing label vanishes but its temperature stays. A status 3
  // label shows red on light red, and status 0 draws black straight onto the map.
  m->mFlashPhase = false;
  m->Repaint();
  EXPECT_FALSE(Any(m, labelBox(flashing), kBlack)) << "the flashing label is off";
  EXPECT_TRUE(Any(m, tempBox(flashing), kBlack)) << "its temperature stays";
  EXPECT_TRUE(Any(m, labelBox(red), lightRed));
  EXPECT_TRUE(Any(m, labelBox(red), kRed));
  EXPECT_TRUE(Any(m, tempBox(red), lightRed));
  EXPECT_TRUE(Any(m, labelBox(plain), kBlack));
  EXPECT_FALSE(Any(m, labelBox(plain), lightRed));
  EXPECT_TRUE(Any(m, tempBox(plain), kBlack));
  // The zone's temperature on the line under its label.
  EXPECT_TRUE(Any(m, TRect(24, 24 + lh, 176, 24 + 2 * lh), kBlack));
  m->mFlashPhase = true;
  m->Repaint();
  // Opaque black on black: the label's box is filled.
  const TRect box = labelBox(flashing);
  EXPECT_EQ(Shown(m, box.Left + 1, box.Top + 1), kBlack);
  // In ssMapEdit no temperatures and black labels on a transparent background.
  m->SetRunStatus(ssMapEdit);
  m->Repaint();
  EXPECT_FALSE(Any(m, tempBox(plain), kBlack));
  EXPECT_FALSE(Any(m, labelBox(red), lightRed));
  EXPECT_FALSE(Any(m, TRect(24, 24 + lh, 176, 24 + 2 * lh), kBlack));

  // Every row of the state colours (status modulo 5), on a map colour none of them has:
  // the label and the temperature each show the text colour, on the background colour
  // where their text begins (status 0 draws on the map itself).
  const COLORREF blue = RGB(0x10, 0x18, 0xFF), lightBlue = RGB(0xB5, 0xD6, 0xF7);
  struct State {
    int status;
    COLORREF text, back;
  } states[] = {{0, kBlack, kLime}, {1, blue, lightBlue}, {2, kWhite, blue}, {3, kRed, lightRed},
                {4, kWhite, kRed},  {5, kBlack, kBlack},  {7, kWhite, blue}};
  // Task 0 is cleared and the map coloured lime, so status 0's transparent text shows lime at the
  // corner of its box. Thermocouples 1 to 7 sit in two columns 200 apart and rows 70 apart, each
  // with its row's status. Status 7 uses row 7 % 5 = 2, white on blue.
  m->Clear(0);
  m->SetColor(clLime);
  m->SetRunStatus(ssRunning);
  std::vector<TTC*> tcs;
  for (size_t i = 0; i < std::size(states); ++i) {
    tcs.push_back(Thermo(m, static_cast<int>(i) + 1, 20 + 200 * (i % 2), 30 + 70 * (i / 2)));
    live.info[i] = states[i].status;
  }
  m->UpdateTCs(live.tcTemps, live.info, live.control, 0);
  m->Repaint();
  // For each box, the top-left pixel shows the background colour and some pixel inside shows the
  // text colour.
  for (size_t i = 0; i < std::size(states); ++i) {
    const State& st = states[i];
    SCOPED_TRACE(st.status);
    for (const TRect& box : {labelBox(tcs[i]), tempBox(tcs[i])}) {
      EXPECT_EQ(Shown(m, box.Left, box.Top), st.back);
      EXPECT_TRUE(Any(m, box, st.text));
    }
  }
}

// ---- Checks against the data table ---------------------------------------------------------------

class CheckTest : public MapTest {
 public:
  // The host's data table.
  int zoneTasks[6] = {};
  // Each array is indexed by number minus 1. The cases use these task codes: 1 for task 0, 2 for
  // task 1, 0 for not in the table, 3 for no task. tcZones holds the zone a thermocouple must lie
  // in, or 0 for none.
  int tcTasks[32] = {};
  int tcZones[32] = {};

 protected:
  std::vector<std::string> failures;
  // Unexpected dialogs are collected and must number none at TearDown. The front() in the failure
  // message is evaluated only when the expectation fails, so an empty list is not read.
  void SetUp() override {
    MapTest::SetUp();
    sc::SetUnexpectedHandler([this](const std::string& msg) { failures.push_back(msg); });
  }
  void TearDown() override {
    sc::SetUnexpectedHandler(nullptr);
    EXPECT_TRUE(failures.empty()) << failures.front();
  }
  // Numbers lists record numbers in list order, for comparing lists after removals.
  static std::vector<int> Numbers(const std::vector<THtrPad*>& list) {
    std::vector<int> n;
    for (auto* h : list) n.push_back(h->Number);
    return n;
  }
  static std::vector<int> Numbers(const std::vector<TTC*>& list) {
    std::vector<int> n;
    for (auto* t : list) n.push_back(t->Number);
    return n;
  }
};

// An empty map checked against an empty table raises no question and matches.
TEST_F(CheckTest, AnEmptyMapAgainstAnEmptyTableAsksNothingAndMatches) {
  TTestMap* m = Make();
  sc::Session s;
  m->CheckTCZoneLocations(zoneTasks, tcTasks);
  EXPECT_TRUE(sc::Log().empty());
  EXPECT_TRUE(m->CheckTCZoneConfig(zoneTasks, tcTasks, tcZones));
}

// The log shows the order of questions: task 0's zones, then task 0's thermocouples, then task 1's
// zones. Each scripted answer is matched to its question by text. The -1 zone is not asked about.
TEST_F(CheckTest, EachMisplacedRecordIsAskedAboutOnceAndRemovedOnYes) {
  TTestMap* m = Make();
  THtrPad* z1 = Zone(m, 1, 0, 0, 100, 100, 0);
  Zone(m, 4, 100, 0, 200, 100, 0);
  THtrPad* z3 = Zone(m, 3, 0, 0, 100, 100, 1);
  Zone(m, 5, 0, 0, 100, 100, 1);
  Zone(m, -1, 0, 0, 10, 10, 1);  // still being placed: not asked about
  Thermo(m, 7, 10, 10, 0);
  TTC* t8 = Thermo(m, 8, 20, 20, 0);
  Thermo(m, 9, 30, 30, 1);
  zoneTasks[0] = 1;  // zone 1 in task 0: right
  zoneTasks[2] = 1;  // zone 3 belongs to task 0, placed in task 1
  zoneTasks[3] = 0;  // zone 4 not in the table
  zoneTasks[4] = 3;  // no task at all
  tcTasks[6] = 2;    // TC 7 belongs to task 1
  tcTasks[7] = 0;    // TC 8 not in the table
  tcTasks[8] = 2;
  // The selection names zone 3 and mPrevSel names thermocouple 8, both removed on yes, while a
  // zone move is in progress.
  m->mCurSel = TMapSelection{z3, nullptr, -1, 0};
  m->mPrevSel = TMapSelection{nullptr, t8, -1, -1};
  m->mEditState = esMoveHeater;
  sc::Session s;
  sc::Push(sc::Button(sc::Kind::MessageBox, IDNO, "Zone 4 is not"));
  sc::Push(sc::Button(sc::Kind::MessageBox, IDNO, "TC 7 is placed in the wrong task"));
  sc::Push(sc::Button(sc::Kind::MessageBox, IDYES, "TC 8"));
  sc::Push(sc::Button(sc::Kind::MessageBox, IDYES, "Zone 3"));
  sc::Push(sc::Button(sc::Kind::MessageBox, IDYES, "Zone 5"));
  m->CheckTCZoneLocations(zoneTasks, tcTasks);
  const auto log = sc::Log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].caption, "Remove Zone");
  EXPECT_EQ(log[0].text, "Zone 4 is not in the data table\nDo you wish to remove this zone from the map?");
  EXPECT_EQ(log[1].caption, "Remove TC");
  EXPECT_EQ(log[1].text, "TC 7 is placed in the wrong task\nDo you wish to remove this TC so it can be placed in the correct task");
  EXPECT_EQ(log[2].text, "TC 8 is not in the data table\nDo you wish to remove this TC from the map?");
  EXPECT_EQ(log[3].text,
            "Zone 3 is placed in the wrong task\nDo you wish to remove this zone so it can be placed in the correct task");
  EXPECT_EQ(log[4].text,
            "Zone 5 is placed in the wrong task\nDo you wish to remove this zone so it can be placed in the correct task");
  // The answers kept zone 4 and thermocouple 7 and removed thermocouple 8 and zones 3 and 5. Zone
  // 5, with task code 3, got the wrong-task question.
  EXPECT_EQ(Numbers(m->Heaters(0)), (std::vector<int>{1, 4}));
  EXPECT_EQ(Numbers(m->Heaters(1)), (std::vector<int>{-1}));
  EXPECT_EQ(Numbers(m->TCs(0)), (std::vector<int>{7}));
  EXPECT_EQ(Numbers(m->TCs(1)), (std::vector<int>{9}));
  // Nothing refers to a freed record; a drag of it has ended.
  EXPECT_EQ(m->mCurSel, TMapSelection());
  EXPECT_EQ(m->mPrevSel, TMapSelection());
  EXPECT_EQ(m->mEditState, esIdle);
  EXPECT_EQ(m->Heaters(0)[0], z1);
  // Zone 4 and TC 7 were kept: the map does not match.
  EXPECT_FALSE(m->CheckTCZoneConfig(zoneTasks, tcTasks, tcZones));
}

TEST_F(CheckTest, ConfigVerdicts) {
  struct Case {
    const char* what;
    std::function<void(TTestMap*, CheckTest*)> setup;
    bool match;
  };
  const Case cases[] = {
      {"zone in the table but not placed", [](TTestMap*, CheckTest* t) { t->zoneTasks[1] = 1; }, false},
      {"zone and thermocouple where the table has them",
       [](TTestMap* m, CheckTest* t) {
         Zone(m, 2, 0, 0, 100, 100, 1);
         Thermo(m, 5, 50, 50, 1);
         t->zoneTasks[1] = 2, t->tcTasks[4] = 2, t->tcZones[4] = 2;
       },
       true},
      {"thermocouple on the right edge of its zone",
       [](TTestMap* m, CheckTest* t) {
         Zone(m, 2, 0, 0, 100, 100, 0);
         Thermo(m, 5, 100.5, 50, 0);
         t->zoneTasks[1] = 1, t->tcTasks[4] = 1, t->tcZones[4] = 2;
       },
       false},
      {"thermocouple on the bottom edge of its zone",
       [](TTestMap* m, CheckTest* t) {
         Zone(m, 2, 0, 0, 100, 100, 0);
         Thermo(m, 5, 50, 100, 0);
         t->zoneTasks[1] = 1, t->tcTasks[4] = 1, t->tcZones[4] = 2;
       },
       false},
      {"thermocouple on the left and top edges",
       [](TTestMap* m, CheckTest* t) {
         Zone(m, 2, 10.7, 10, 100, 100, 0);
         Thermo(m, 5, 10, 10.9, 0);
         t->zoneTasks[1] = 1, t->tcTasks[4] = 1, t->tcZones[4] = 2;
       },
       true},
      {"thermocouple of no zone inside a zone",
       [](TTestMap* m, CheckTest* t) {
         Zone(m, 2, 0, 0, 100, 100, 0);
         Thermo(m, 5, 50, 50, 0);
         t->zoneTasks[1] = 1, t->tcTasks[4] = 1;
       },
       false},
      {"overlap of zones 1 and 2, table zone 1",
       [](TTestMap* m, CheckTest* t) {
         Zone(m, 1, 0, 0, 100, 100, 0);
         Zone(m, 2, 50, 0, 150, 100, 0);
         Thermo(m, 5, 75, 50, 0);
         t->zoneTasks[0] = 1, t->zoneTasks[1] = 1, t->tcTasks[4] = 1, t->tcZones[4] = 1;
       },
       false},
      {"overlap of zones 1 and 2, table zone 2",
       [](TTestMap* m, CheckTest* t) {
         Zone(m, 1, 0, 0, 100, 100, 0);
         Zone(m, 2, 50, 0, 150, 100, 0);
         Thermo(m, 5, 75, 50, 0);
         t->zoneTasks[0] = 1, t->zoneTasks[1] = 1, t->tcTasks[4] = 1, t->tcZones[4] = 2;
       },
       true},
      {"zone of the other task does not hold the thermocouple",
       [](TTestMap* m, CheckTest* t) {
         Zone(m, 1, 0, 0, 100, 100, 1);
         Thermo(m, 5, 50, 50, 0);
         t->zoneTasks[0] = 2, t->tcTasks[4] = 1;
       },
       true},
      {"a task value of 3",
       [](TTestMap* m, CheckTest* t) {
         Zone(m, 1, 0, 0, 100, 100, 0);
         t->zoneTasks[0] = 3;
       },
       false},
      {"a thermocouple in the other task",
       [](TTestMap* m, CheckTest* t) {
         Thermo(m, 5, 50, 50, 0);
         t->tcTasks[4] = 2;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tables are reset between cases because the setup lambdas write into these members.
    std::fill(std::begin(zoneTasks), std::end(zoneTasks), 0);
    std::fill(std::begin(tcTasks), std::end(tcTasks), 0);
    std::fill(std::begin(tcZones), std::end(tcZones), 0);
    TTestMap* m = Make();
    c.setup(m, this);
    EXPECT_EQ(m->CheckTCZoneConfig(zoneTasks, tcTasks, tcZones), c.match);
    delete m;
  }
}

// ---- Map file ---------------------------------------------------------------------------------------

// Little-endian bytes as the map file holds them.
struct Bytes {
  std::string s;
  // Bytes are built low byte first. Converting to unsigned before shifting avoids sign bits, and
  // the char cast keeps the low 8 bits; for example, -1 gives four 0xFF bytes.
  Bytes& Int(int32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    return *this;
  }
  Bytes& Byte(uint8_t v) {
    s += static_cast<char>(v);
    return *this;
  }
  // Writes the value's 8 bytes as held in memory, so the layout assumes IEEE binary64 doubles on
  // the host.
  Bytes& Double(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) s += static_cast<char>(u >> (8 * i));
    return *this;
  }
  // A header with the outline's sizes.
  Bytes& Header(int32_t w, int32_t h, uint8_t shape = 0, uint8_t sym = 1, int32_t angle = 0, double rw = 100,
                double rh = 100, double horz = 0, double vert = 0) {
    // The header is 46 bytes: two 4-byte map sizes, the shape and symmetric bytes, a 4-byte angle,
    // and four doubles for width, height and the horizontal and vertical offsets. The defaults are
    // what an untouched task is saved with.
    return Int(w).Int(h).Byte(shape).Byte(sym).Int(angle).Double(rw).Double(rh).Double(horz).Double(vert);
  }
  // A zone takes 36 bytes (a number and four edges) and a thermocouple 21 (a number, an acceptance
  // byte, x and y). A 0 byte ends each list.
  Bytes& Zone(int32_t n, double l, double t, double r, double b) { return Int(n).Double(l).Double(t).Double(r).Double(b); }
  Bytes& TC(int32_t n, uint8_t accept, double x, double y) { return Int(n).Byte(accept).Double(x).Double(y); }
};

// Files go in a folder named by process id under the temporary directory. TearDown removes it
// before the base class checks for unexpected dialogs.
class MapFileTest : public CheckTest {
 protected:
  std::filesystem::path dir;
  int loads = 0;
  void SetUp() override {
    CheckTest::SetUp();
    dir = std::filesystem::temp_directory_path() / ("dxalpha-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    CheckTest::TearDown();
  }
  std::string Path(const char* name) const { return (dir / name).string(); }
  // The temporary stream is flushed and closed at the end of its statement, before the path is
  // returned for reading.
  std::string Write(const char* name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }
  std::string Read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // loads counts the OnLoadMap calls made by successful loads.
  TTestMap* MakeLoading(int w = 400, int h = 300) {
    TTestMap* m = Make(w, h);
    m->OnLoadMap = [this](TObject*) { ++loads; };
    return m;
  }
};

TEST_F(MapFileTest, SavedBytesAreTheLayout) {
  // The expected size works out as a 46-byte header, two zones of 36, an end byte, one
  // thermocouple of 21 and an end byte: 141. Task -1 saves the current task 0. The -1 zone is
  // written with its number, and task 1's thermocouple is left out. rsRoundRect is written as byte
  // 1 and symmetry off as byte 0.
  TTestMap* m = Make();
  m->SetRepShape(rsRoundRect);
  m->SetSymmetric(false);
  m->SetRepairBounds(250.5, 120.25);
  m->SetRepHorz(20);
  m->SetRepVert(12);
  m->SetRepAng(33);
  Zone(m, 2, 10.5, 20, 110, 120.75);
  Zone(m, -1, 1, 2, 3, 4);  // written whatever IsNew says
  Thermo(m, 17, 55.5, 66.25)->Accept = false;
  Thermo(m, 4, 1, 2, 1);  // another task: not in this file
  ASSERT_TRUE(m->SaveMap(Path("a.map"), -1));
  Bytes expect;
  expect.Header(400, 300, 1, 0, 33, 250.5, 120.25, 20, 12)
      .Zone(2, 10.5, 20, 110, 120.75)
      .Zone(-1, 1, 2, 3, 4)
      .Byte(0)
      .TC(17, 0, 55.5, 66.25)
      .Byte(0);
  EXPECT_EQ(Read(Path("a.map")), expect.s);
  EXPECT_EQ(expect.s.size(), 46u + 2 * 36 + 1 + 21 + 1);
  // Task 1 by number; an existing file is replaced.
  ASSERT_TRUE(m->SaveMap(Path("a.map"), 1));
  // Saving task 1 to the same path replaces the file. Its header holds the defaults, no zones and
  // thermocouple 4.
  EXPECT_EQ(Read(Path("a.map")), Bytes().Header(400, 300).Byte(0).TC(4, 1, 1, 2).Byte(0).s);
}

TEST_F(MapFileTest, SavingAndLoadingGivesTheSameMap) {
  // After the save, task 0 is cleared and its outline changed, so the load must bring them back.
  // OnLoadMap fires once on success, and loaded records are no longer new.
  TTestMap* m = MakeLoading();
  m->SetRepShape(rsRoundRect);
  m->SetRepairBounds(250, 120);
  m->SetRepAng(33);
  Zone(m, 2, 10.5, 20, 110, 120.75);
  Thermo(m, 17, 55.5, 66.25)->Accept = false;
  Thermo(m, 3, 155.5, 166.25);
  ASSERT_TRUE(m->SaveMap(Path("b.map"), 0));
  m->Clear(0);
  m->SetRepairBounds(1, 1);
  ASSERT_TRUE(m->LoadMap(Path("b.map"), 0));
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(m->GetRepShape(), rsRoundRect);
  EXPECT_EQ(m->GetRepWidth(), 250);
  EXPECT_EQ(m->GetRepAng(), 33);
  ASSERT_EQ(m->Heaters(0).size(), 1u);
  const THtrPad* z = m->Heaters(0)[0];
  EXPECT_EQ(z->Number, 2);
  EXPECT_FALSE(z->IsNew);
  EXPECT_DOUBLE_EQ(z->Bottom, 120.75);
  ASSERT_EQ(m->TCs(0).size(), 2u);
  EXPECT_EQ(m->TCs(0)[0]->Number, 17);
  EXPECT_FALSE(m->TCs(0)[0]->Accept);
  EXPECT_TRUE(m->TCs(0)[1]->Accept);
  EXPECT_FALSE(m->TCs(0)[1]->IsNew);
  EXPECT_DOUBLE_EQ(m->TCs(0)[1]->Y, 166.25);
  // A name in the program's code page.
  ASSERT_TRUE(m->SaveMap((dir.string() + "/R\xE9par.map").c_str(), 0));
  // The name given in the program's code page reaches the file system under the expected name.
  EXPECT_TRUE(std::filesystem::exists(dir / "R\xC3\xA9par.map"));
}

TEST_F(MapFileTest, TheReaderBringsValuesIntoRange) {
  // Every file loads into task 0 of this one control, replacing what the previous case loaded.
  TTestMap* m = MakeLoading();
  struct Case {
    const char* what;
    std::string bytes;
    std::function<void(TTestMap*)> check;
  };
  const Case cases[] = {
      {"TC acceptance bytes 3 and 2",
       Bytes().Header(400, 300).Byte(0).TC(1, 3, 1, 1).TC(2, 2, 1, 1).Byte(0).s,
       [](TTestMap* m) {
         EXPECT_TRUE(m->TCs(0)[0]->Accept);   // the lowest bit
         EXPECT_FALSE(m->TCs(0)[1]->Accept);
       }},
      {"angle 100, shape byte 3, symmetric byte 2",
       Bytes().Header(400, 300, 3, 2, 100).Byte(0).Byte(0).s,
       [](TTestMap* m) {
         // Angle 100 reduces to 9, just as with SetRepAng. Shape byte 3 reads as rsRoundRect, and
         // symmetric byte 2 reads as off.
         EXPECT_EQ(m->GetRepAng(), 9);
         EXPECT_EQ(m->GetRepShape(), rsRoundRect);
         EXPECT_FALSE(m->GetSymmetric());
       }},
      {"angle -100", Bytes().Header(400, 300, 0, 1, -100).Byte(0).Byte(0).s,
       [](TTestMap* m) { EXPECT_EQ(m->GetRepAng(), 9); }},
      {"outline sizes -5.0, 2000.0, 5000.0, NaN",
       Bytes().Header(400, 300, 0, 1, 0, -5.0, 2000.0, 5000.0, std::nan("")).Byte(0).Byte(0).s,
       [](TTestMap* m) {
         // The sizes are clamped as shown: negative and NaN values become 0, a height of 2000
         // becomes 1024, and a horizontal offset of 5000 becomes 1280.
         EXPECT_EQ(m->GetRepair(0)->RepWidth, 0.0);
         EXPECT_EQ(m->GetRepair(0)->RepHeight, 1024.0);
         EXPECT_EQ(m->GetRepair(0)->RepHorz, 1280.0);
         EXPECT_EQ(m->GetRepair(0)->RepVert, 0.0);
       }},
      {"a zone outside the map",
       Bytes().Header(400, 300).Zone(1, -10, 5, 500, 400).Byte(0).TC(1, 1, -3, 301).Byte(0).s,
       [](TTestMap* m) {
         // Zone edges and thermocouple points are clamped into the 400x300 map: -10 to 0, 500 to
         // 400, 400 to 300, and (-3, 301) to (0, 300).
         const THtrPad* z = m->Heaters(0)[0];
         EXPECT_EQ(m->HeaterRect(z), TRect(0, 5, 400, 300));
         EXPECT_EQ(m->TCPoint(m->TCs(0)[0]), TPoint(0, 300));
       }},
      {"map width 1280 and height -1025",
       Bytes().Header(1280, -1025).Zone(1, 10, 10, 20, 20).Byte(0).TC(1, 1, 30, 30).Byte(0).s,
       [](TTestMap* m) {
         // Read as 0 by 1: nothing scaled, the box recorded.
         EXPECT_EQ(m->GetRepair(0)->MapWidth, 400);
         // The recorded box is the control's 400x300, while the records stay clamped to the 0 by 1
         // size from the file, unscaled.
         EXPECT_EQ(m->GetRepair(0)->MapHeight, 300);
         const THtrPad* z = m->Heaters(0)[0];
         EXPECT_EQ(z->Left, 0.0);
         EXPECT_EQ(z->Right, 0.0);
         EXPECT_EQ(z->Bottom, 1.0);
         EXPECT_EQ(m->TCs(0)[0]->X, 0.0);
         EXPECT_EQ(m->GetRepWidth(), 100);  // not scaled
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sc::Session s;
    loads = 0;
    ASSERT_TRUE(m->LoadMap(Write("r.map", c.bytes), 0));
    EXPECT_EQ(loads, 1);
    c.check(m);
  }
  // Stored numbers of zones and thermocouples brought into 1 to 6 and 1 to 32.
  struct Number {
    int32_t stored;
    int zone, tc;
  } numbers[] = {{7, 1, 7}, {-5, 1, 7}, {33, 3, 1}, {6, 6, 6}, {32, 2, 32}, {1, 1, 1}, {-2147483647, 3, 1}};
  // Stored numbers are brought into range as the table lists. For example, 33 becomes zone 3 and
  // thermocouple 1, and 32 becomes zone 2 and thermocouple 32.
  for (const Number& n : numbers) {
    SCOPED_TRACE(n.stored);
    sc::Session s;
    ASSERT_TRUE(m->LoadMap(Write("n.map", Bytes().Header(400, 300).Zone(n.stored, 1, 1, 2, 2).Byte(0).TC(n.stored, 1, 1, 1).Byte(0).s), 0));
    EXPECT_EQ(Numbers(m->Heaters(0)), std::vector<int>{n.zone});
    EXPECT_EQ(Numbers(m->TCs(0)), std::vector<int>{n.tc});
  }
  // A number whose low byte is 0 (0, 256) is where a list ends: what follows is read as
  // the next part of the file.
  for (int32_t stored : {0, 256}) {
    // The number 0 or 256 ends the zone list, so the bytes after it are read as the thermocouple
    // list. The result is not checked; only the absence of zones is.
    sc::Session s;
    m->LoadMap(Write("z.map", Bytes().Header(400, 300).Zone(stored, 1, 1, 2, 2).s), 0);
    EXPECT_TRUE(m->Heaters(0).empty()) << stored;
  }
}

TEST_F(MapFileTest, ItemsUsedByTheOtherTaskAreDroppedWithOneMessage) {
  // Task 0 already holds zone 2 and thermocouple 5. The file for task 1 has zones 1, 2, 3 and 3
  // and thermocouples 5 and 6. Zone 2 and thermocouple 5 are dropped as belonging to the other
  // task, and the second zone 3 is dropped too. A single message reports this.
  TTestMap* m = MakeLoading();
  Zone(m, 2, 0, 0, 10, 10, 0);
  Thermo(m, 5, 1, 1, 0);
  const std::string bytes = Bytes()
                                .Header(400, 300)
                                .Zone(1, 0, 0, 10, 10)
                                .Zone(2, 0, 0, 10, 10)
                                .Zone(3, 0, 0, 10, 10)
                                .Zone(3, 0, 0, 10, 10)
                                .Byte(0)
                                .TC(5, 1, 1, 1)
                                .TC(6, 1, 1, 1)
                                .Byte(0)
                                .s;
  sc::Session s;
  sc::Push(sc::Button(sc::Kind::MessageBox, IDOK, "Some Items"));
  // The handler is replaced so it can check that the message appeared before OnLoadMap fired.
  m->OnLoadMap = [&](TObject* Sender) {
    EXPECT_EQ(Sender, m);
    EXPECT_EQ(sc::Log().size(), 1u) << "the message comes first";
    ++loads;
  };
  ASSERT_TRUE(m->LoadMap(Write("d.map", bytes), 1));
  EXPECT_EQ(loads, 1);
  const auto log = sc::Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].caption, "Load Map");
  EXPECT_EQ(log[0].text, "Some Items in the Loaded Repair Map were already assigned to the other Task and have been removed");
  EXPECT_EQ(Numbers(m->Heaters(1)), (std::vector<int>{1, 3}));
  EXPECT_EQ(Numbers(m->TCs(1)), (std::vector<int>{6}));
  EXPECT_EQ(Numbers(m->Heaters(0)), (std::vector<int>{2}));
}

TEST_F(MapFileTest, AMapIsScaledToTheMapBox) {
  // A 400x300 map is saved, then loaded into task 1 of an 800x600 control. Every value doubles,
  // and task 0 stays empty.
  TTestMap* small = Make();
  Zone(small, 1, 40, 30, 80, 60);
  Thermo(small, 1, 100, 150);
  small->SetRepairBounds(200, 100);
  ASSERT_TRUE(small->SaveMap(Path("s.map"), 0));
  TTestMap* big = MakeLoading(800, 600);
  big->SetTaskNo(1);
  ASSERT_TRUE(big->LoadMap(Path("s.map"), -1));
  EXPECT_EQ(big->GetRepair(1)->MapWidth, 800);
  EXPECT_DOUBLE_EQ(big->Heaters(1)[0]->Right, 160);
  EXPECT_DOUBLE_EQ(big->TCs(1)[0]->Y, 300);
  EXPECT_EQ(big->GetRepWidth(), 400);
  EXPECT_EQ(big->GetRepHeight(), 200);
  EXPECT_TRUE(big->Heaters(0).empty());

  // A map whose size is not 4:3 in a 4:3 box: across by the x factor, down by the y factor.
  struct Case {
    int32_t fileW, fileH;
    int boxW, boxH;
  } cases[] = {{200, 300, 400, 300}, {400, 100, 400, 300}, {1000, 250, 800, 600}};
  // The two factors differ by axis. For 200x300 into 400x300, sx is 2 and sy is 1, so the zone's
  // left 10 becomes 20 and its top 20 stays 20. The outline's width and horizontal offset scale by
  // sx, and its height and vertical offset by sy.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fileW) + " by " + std::to_string(c.fileH));
    const double sx = static_cast<double>(c.boxW) / c.fileW, sy = static_cast<double>(c.boxH) / c.fileH;
    const std::string file = Write("q.map", Bytes()
                                                .Header(c.fileW, c.fileH, 1, 0, 0, 80, 50, 20, 10)
                                                .Zone(2, 10, 20, 50, 40)
                                                .Byte(0)
                                                .TC(3, 1, 30, 45)
                                                .Byte(0)
                                                .s);
    TTestMap* m = MakeLoading(c.boxW, c.boxH);
    ASSERT_TRUE(m->LoadMap(file, 0));
    const TDXAlpha::TRepair* rec = m->GetRepair(0);
    EXPECT_EQ(rec->MapWidth, c.boxW);
    EXPECT_EQ(rec->MapHeight, c.boxH);
    const THtrPad* z = m->Heaters(0)[0];
    EXPECT_DOUBLE_EQ(z->Left, 10 * sx);
    EXPECT_DOUBLE_EQ(z->Right, 50 * sx);
    EXPECT_DOUBLE_EQ(z->Top, 20 * sy);
    EXPECT_DOUBLE_EQ(z->Bottom, 40 * sy);
    EXPECT_DOUBLE_EQ(m->TCs(0)[0]->X, 30 * sx);
    EXPECT_DOUBLE_EQ(m->TCs(0)[0]->Y, 45 * sy);
    EXPECT_DOUBLE_EQ(rec->RepWidth, 80 * sx);
    EXPECT_DOUBLE_EQ(rec->RepHeight, 50 * sy);
    EXPECT_DOUBLE_EQ(rec->RepHorz, 20 * sx);
    EXPECT_DOUBLE_EQ(rec->RepVert, 10 * sy);
  }
}

TEST_F(MapFileTest, AFileCutShortEndsWithFalse) {
  // The file's map is 400x300 and the control's 800x600. Cut lengths: 46 is the header alone;
  // 46+36 holds one zone; adding 20 gives part of a second zone, which is not kept; 46+72 holds
  // two zones without the end byte; 46+73+10 ends inside a thermocouple; 46+73+21 lacks only the
  // final end byte. Each load returns false, fires no OnLoadMap and shows no message. The whole
  // records read are kept, unscaled, at the file's size.
  TTestMap* m = MakeLoading(800, 600);
  const std::string whole = Bytes()
                                .Header(400, 300, 1, 0, 20, 300, 200)
                                .Zone(1, 10, 10, 20, 20)
                                .Zone(2, 30, 30, 40, 40)
                                .Byte(0)
                                .TC(1, 1, 5, 5)
                                .Byte(0)
                                .s;
  struct Case {
    size_t length;
    size_t zones, tcs;
  } cases[] = {{46, 0, 0}, {46 + 36, 1, 0}, {46 + 36 + 20, 1, 0}, {46 + 72, 2, 0}, {46 + 73 + 10, 2, 0},
               {46 + 73 + 21, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // Zone 6 is added before each load, and the load clears task 0, so zone 6 never shows in the
    // counts.
    Zone(m, 6, 1, 1, 2, 2);  // something for the load to clear
    loads = 0;
    sc::Session s;
    EXPECT_FALSE(m->LoadMap(Write("c.map", whole.substr(0, c.length)), 0));
    EXPECT_EQ(loads, 0);
    EXPECT_TRUE(sc::Log().empty());
    EXPECT_EQ(m->Heaters(0).size(), c.zones);
    EXPECT_EQ(m->TCs(0).size(), c.tcs);
    // In the file's map size: not scaled to the box.
    EXPECT_EQ(m->GetRepair(0)->MapWidth, 400);
    EXPECT_EQ(m->GetRepWidth(), 300);
    if (c.zones) {
      EXPECT_DOUBLE_EQ(m->Heaters(0)[0]->Right, 20);
    }
  }
  // Inside the header: the fields read whole are taken, the rest keep their values.
  m->SetRepairBounds(77, 66);
  // 20 bytes hold the map sizes, shape, symmetric byte and angle (14 bytes) plus 6 of the width's
  // 8 bytes. So the angle 20 and the round shape are taken, while width and height keep 77 and 66.
  EXPECT_FALSE(m->LoadMap(Write("h.map", whole.substr(0, 20)), 0));
  EXPECT_EQ(m->GetRepAng(), 20);
  EXPECT_EQ(m->GetRepShape(), rsRoundRect);
  EXPECT_EQ(m->GetRepWidth(), 77);
  EXPECT_EQ(m->GetRepHeight(), 66);
  EXPECT_FALSE(m->LoadMap(Write("e.map", ""), 0));
}

TEST_F(MapFileTest, FilesThatCannotBeOpenedOrWritten) {
  // Task 0 holds a zone, a thermocouple and a 70 by 60 outline, which the failed opens must leave
  // unchanged.
  TTestMap* m = MakeLoading();
  THtrPad* z = Zone(m, 1, 1, 1, 20, 20);
  TTC* tc = Thermo(m, 2, 30, 30);
  m->SetRepairBounds(70, 60);
  std::filesystem::create_directory(Path("folder.map"));
  // What cannot be opened leaves the task as it was: a folder as much as a missing file.
  for (const std::string& name : {Path("missing.map"), std::string(), Path("folder.map"), dir.string() + "/"}) {
    // The names tried are a file that does not exist, an empty name, a folder, and the folder path
    // with a trailing slash.
    SCOPED_TRACE(name);
    EXPECT_FALSE(m->LoadMap(name.c_str(), 0));
    EXPECT_EQ(m->Heaters(0), std::vector<THtrPad*>{z});
    EXPECT_EQ(m->TCs(0), std::vector<TTC*>{tc});
    EXPECT_EQ(m->GetRepWidth(), 70);
    EXPECT_EQ(m->GetRepair(0)->MapWidth, 400);
    EXPECT_EQ(loads, 0);
  }
  // A failed load does not create the file.
  EXPECT_FALSE(std::filesystem::exists(Path("missing.map")));
  // Saves fail for a path whose folder does not exist and for a folder's name, and the folder
  // stays a folder.
  EXPECT_FALSE(m->SaveMap(Path("no/such/folder.map"), 0));
  EXPECT_FALSE(m->SaveMap(Path("folder.map"), 0));
  EXPECT_TRUE(std::filesystem::is_directory(Path("folder.map")));
  // A device that takes nothing: the save is not reported as done.
  if (std::filesystem::exists("/dev/full")) {
    // /dev/full opens but rejects writes, so a false result here comes from the write, not the
    // open.
    EXPECT_FALSE(m->SaveMap("/dev/full", 0));
  }
  // The task is checked before a file is touched.
  Write("keep.map", "keep");
  // The file's old content is checked afterwards to show it was not opened for writing.
  EXPECT_THROW(m->SaveMap(Path("keep.map"), 2), EAssertionFailed);
  EXPECT_EQ(Read(Path("keep.map")), "keep");
}

// ---- Mouse editing -------------------------------------------------------------------------------

LPARAM At(int x, int y) {
  // This packs a point into a mouse message's lParam: x in the low 16 bits and y in the high 16.
  // Each value is cut to 16 bits first, so a negative value such as -50 keeps its two's complement
  // form and reads back signed.
  return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}

// What the number dialogs saw and were told.
struct DialogLog {
  // shown counts how many times a dialog opened. disabled and chosenAtOpening are filled when it
  // opens, before the choice is made.
  int shown = 0;
  std::vector<int> disabled;  // the numbers whose buttons were off
  int chosenAtOpening = 0;    // the number the opening chose
};

// sc::Begin starts a script of answers. End returns how many were left unused, which must be 0.
class MouseTest : public CheckTest {
 protected:
  TTestMap* m = nullptr;
  std::vector<std::string> events;  // the host's mouse events, in order
  void SetUp() override {
    CheckTest::SetUp();
    sc::Begin();
    m = Make();
    m->SetRunStatus(ssMapEdit);
    m->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int y) {
      events.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    };
    m->OnMouseMove = [this](TObject*, TShiftState, int x, int y) {
      events.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    m->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int x, int y) {
      events.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    };
  }
  void TearDown() override {
    // The menu hook and the screen cursor are shared by all cases, so they are reset here.
    TPopupMenu::SetTrackHook(nullptr);
    EXPECT_EQ(sc::End(), 0u) << "answers left over";
    Screen->Cursor = crDefault;
    CheckTest::TearDown();
  }
  void Press(int x, int y, TMouseButton b = mbLeft, WPARAM keys = 0) {
    // The message follows the button, and the button's own MK_ flag is added to keys, as for a
    // real press. keys can add MK_LBUTTON to press the right button while the left is held.
    const UINT msg = b == mbLeft ? WM_LBUTTONDOWN : b == mbRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    m->Perform(msg, keys | (b == mbLeft ? MK_LBUTTON : b == mbRight ? MK_RBUTTON : MK_MBUTTON), At(x, y));
  }
  // By default MK_LBUTTON is held, which makes the move a drag; passing 0 makes it a hover.
  void Move(int x, int y, WPARAM keys = MK_LBUTTON) { m->Perform(WM_MOUSEMOVE, keys, At(x, y)); }
  void Release(int x, int y, TMouseButton b = mbLeft) {
    m->Perform(b == mbLeft ? WM_LBUTTONUP : b == mbRight ? WM_RBUTTONUP : WM_MBUTTONUP, 0, At(x, y));
  }
  void Drag(int x0, int y0, int x1, int y1) {
    Press(x0, y0);
    Move(x1, y1);
    Release(x1, y1);
  }
  // The next number dialog: what it offers is logged; Choose (0: the number its opening
  // chose) and OK, or Cancel.
  template <class Dialog>
  void Answer(DialogLog& log, int choose, bool ok, bool acceptance = true) {
    // The pushed form answer is used by the next dialog shown, so log is captured by reference and
    // must still exist then. Radio button i on the panel is logged as number i + 1. For the
    // thermocouple dialog the acceptance box is set as asked before OK or Cancel closes it.
    sc::Push(sc::Form(
        [&log, choose, acceptance](void* f) {
          auto* d = static_cast<Dialog*>(static_cast<TCustomForm*>(f));
          ++log.shown;
          TWinControl* panel = Panel(d);
          for (int i = 0; i < panel->ControlCount(); ++i)
            if (!panel->Controls(i)->Enabled) log.disabled.push_back(i + 1);
          log.chosenAtOpening = Number(d);
          if (choose) static_cast<TRadioButton*>(panel->Controls(choose - 1))->SetChecked(true);
          if constexpr (std::is_same_v<Dialog, TabTCDlg>) d->cbAccept->SetChecked(acceptance);
        },
        ok ? mrOk : mrCancel));
  }
  // These overloads choose the panel and the chosen number for each dialog type used by the
  // template.
  static TWinControl* Panel(TabTCDlg* d) { return d->pTCs; }
  static TWinControl* Panel(TabZoneDlg* d) { return d->pZones; }
  static int Number(TabTCDlg* d) { return d->iTCNo; }
  static int Number(TabZoneDlg* d) { return d->iZoneNo; }
};

TEST_F(MouseTest, HoverPrecedenceAndCursors) {
  // Zones a, b and c overlap, and narrow is 10 wide. Every move here is a hover with no button,
  // and each one sets both selections to the hit. Cursors follow the hit: left and right edges
  // give crSizeWE, top and bottom crSizeNS, top-left and bottom-right crSizeNWSE, the other
  // corners crSizeNESW, and inside or on the thermocouple crSizeAll.
  THtrPad* narrow = Zone(m, 4, 20, 20, 30, 120);
  THtrPad* a = Zone(m, 1, 100, 100, 200, 200);
  THtrPad* b = Zone(m, 2, 150, 150, 250, 250);
  THtrPad* c = Zone(m, 3, 180, 180, 300, 280);
  TTC* tc = Thermo(m, 1, 120, 130);
  struct Case {
    int x, y;
    TMapSelection sel;
    TCursor cursor;
  } cases[] = {
      {160, 160, {a, nullptr, -1, 0}, crSizeAll},     // inside A and B: the first
      {190, 190, {c, nullptr, -1, 0}, crSizeAll},     // inside A, B and C: the last
      {125, 130, {nullptr, tc, -1, -1}, crSizeAll},   // the thermocouple's box over A
      {165, 130, {nullptr, tc, -1, -1}, crSizeAll},   // its label
      {103, 110, {a, nullptr, 0, 0}, crSizeWE},       // left edge
      {110, 103, {a, nullptr, 1, 0}, crSizeNS},
      {245, 200, {b, nullptr, 2, 0}, crSizeWE},
      {260, 275, {c, nullptr, 3, 0}, crSizeNS},
      {103, 103, {a, nullptr, 0, 1}, crSizeNWSE},
      {195, 103, {a, nullptr, 1, 1}, crSizeNESW},
      {295, 275, {c, nullptr, 2, 1}, crSizeNWSE},
      {103, 195, {a, nullptr, 3, 1}, crSizeNESW},
      {25, 70, {narrow, nullptr, 2, 0}, crSizeWE},    // within 8 of both sides: right
      {350, 20, {}, crDefault},                       // over nothing
  };
  for (const Case& k : cases) {
    Move(k.x, k.y, 0);
    EXPECT_EQ(m->mCurSel, k.sel) << k.x << "," << k.y;
    EXPECT_EQ(m->Cursor, k.cursor) << k.x << "," << k.y;
    EXPECT_EQ(m->mPrevSel, k.sel);
  }
  // The cursor is set only when the result changes.
  Move(160, 160, 0);
  // The next move stays inside a, so the hit is unchanged and the manually set cursor stays until
  // the hit changes.
  m->SetCursor(crHandPoint);
  Move(161, 161, 0);
  EXPECT_EQ(m->Cursor, crHandPoint);
  Move(350, 20, 0);
  EXPECT_EQ(m->Cursor, crDefault);
  EXPECT_EQ(m->mEditState, esIdle);
}

TEST_F(MouseTest, AZonePlacedByAClickIs25Square) {
  // Zone 1 is taken in task 1, so the first dialog opens on 2 with 1 disabled. The second round
  // also has 2 disabled and opens on 3.
  Zone(m, 1, 10, 10, 60, 60, 1);  // zone 1 is taken in the other task
  struct Case {
    int x, y;
    TRect placed;
  } cases[] = {
      {100, 100, TRect(100, 100, 125, 125)},
      {390, 290, TRect(375, 275, 400, 300)},  // pushed inside the map
  };
  int number = 2;
  for (const Case& c : cases) {
    DialogLog log;
    Answer<TabZoneDlg>(log, 0, true);
    m->DesignNewHeater();
    EXPECT_EQ(m->Cursor, crCross);
    // The press creates a zone numbered -1, starts sizing it by corner 0, and hides the pointer
    // (crNone).
    Press(c.x, c.y);
    EXPECT_EQ(m->mEditState, esSizeHeater);
    EXPECT_EQ(Screen->Cursor, crNone);
    THtrPad* z = m->mCurSel.pHeater;
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->Number, -1);
    EXPECT_EQ(m->mCurSel, (TMapSelection{z, nullptr, 0, 1}));
    // A release with no move leaves a 25 by 25 zone at the press. At (390,290) it would reach 415
    // by 315, so it is pushed back to end at the map's 400x300. The dialog's number replaces -1,
    // IsNew is cleared, and the pointer returns.
    Release(c.x, c.y);
    EXPECT_EQ(log.shown, 1);
    EXPECT_EQ(log.chosenAtOpening, number);
    EXPECT_EQ(log.disabled, (number == 2 ? std::vector<int>{1} : std::vector<int>{1, 2}));
    EXPECT_EQ(m->HeaterRect(z), c.placed);
    EXPECT_EQ(z->Number, number);
    EXPECT_FALSE(z->IsNew);
    EXPECT_EQ(m->mEditState, esIdle);
    EXPECT_EQ(Screen->Cursor, crDefault);
    ++number;
  }
  EXPECT_EQ(changes, 0) << "mouse edits do not report repair changes";
}

TEST_F(MouseTest, AZoneIsDrawnFromThePressAndRemovedOnCancel) {
  // The first zone's answer is number 5, with OK.
  DialogLog log;
  Answer<TabZoneDlg>(log, 5, true);
  m->DesignNewHeater();
  Press(200, 150);
  Move(120, 100);  // up and left of the anchor
  EXPECT_EQ(m->HeaterRect(m->mCurSel.pHeater), TRect(120, 100, 200, 150));
  Move(210, 160);  // less than 25 from the anchor: 25 on the pointer's side
  EXPECT_EQ(m->HeaterRect(m->mCurSel.pHeater), TRect(200, 150, 225, 175));
  Move(500, 400);  // clamped into the map
  EXPECT_EQ(m->HeaterRect(m->mCurSel.pHeater), TRect(200, 150, 400, 300));
  // Releasing outside the map keeps the clamped rectangle, and the dialog gives number 5.
  Release(500, 400);
  ASSERT_EQ(m->Heaters(0).size(), 1u);
  EXPECT_EQ(m->Heaters(0)[0]->Number, 5);

  // Cancel on the second zone removes it. Number 5 shows as disabled, and both selections end
  // empty.
  DialogLog cancelled;
  Answer<TabZoneDlg>(cancelled, 0, false);
  m->DesignNewHeater();
  Press(10, 10);
  Move(60, 60);
  Release(60, 60);
  EXPECT_EQ(cancelled.disabled, std::vector<int>{5});
  EXPECT_EQ(m->Heaters(0).size(), 1u);
  EXPECT_EQ(m->mCurSel, TMapSelection());
  EXPECT_EQ(m->mPrevSel, TMapSelection());
}

TEST_F(MouseTest, AThermocoupleIsPlacedMovedAndNumbered) {
  // At 500 wide the map box stays 400 by 300, leaving columns 400 to 499 as a strip. Thermocouples
  // 1 and 2 are taken, one in each task, so the dialog disables both and opens on 3. The
  // acceptance box is left unchecked.
  m->SetBounds(0, 0, 500, 300);  // a strip right of the map
  Thermo(m, 1, 10, 10, 1);
  Thermo(m, 2, 20, 20, 0);
  DialogLog log;
  Answer<TabTCDlg>(log, 0, true, false);
  m->DesignNewTC();
  Press(450, 100);  // beside the map: placed where pressed
  TTC* tc = m->mCurSel.pTC;
  ASSERT_NE(tc, nullptr);
  EXPECT_EQ(m->TCPoint(tc), TPoint(450, 100));
  EXPECT_EQ(m->mEditState, esMoveTC);
  Move(460, 120);  // the first move clamps it into the map
  EXPECT_EQ(m->TCPoint(tc), TPoint(400, 120));
  Release(460, 120);
  EXPECT_EQ(log.disabled, (std::vector<int>{1, 2}));
  EXPECT_EQ(log.chosenAtOpening, 3);
  EXPECT_EQ(tc->Number, 3);
  EXPECT_FALSE(tc->IsNew);
  EXPECT_FALSE(tc->Accept);  // as the dialog's box was left
  // Cancel removes the new one.
  DialogLog cancelled;
  Answer<TabTCDlg>(cancelled, 0, false);
  m->DesignNewTC();
  Press(50, 50);
  Release(50, 50);
  EXPECT_EQ(m->TCs(0).size(), 2u);
  EXPECT_EQ(m->mCurSel, TMapSelection());
  // Grabbed by its label 40 pixels right of the dot, it jumps to the pointer.
  TTC* two = m->TCs(0)[0];
  // (60,20) lies inside the label box of the thermocouple at (20,20), because the box reaches 50
  // right of the dot.
  Press(60, 20);
  EXPECT_EQ(m->mEditState, esMoveTC);
  EXPECT_EQ(m->mCurSel.pTC, two);
  Move(61, 21);
  EXPECT_EQ(m->TCPoint(two), TPoint(61, 21));
  Release(61, 21);
  EXPECT_EQ(two->Number, 2) << "a moved thermocouple needs no dialog";
  EXPECT_EQ(tc->Number, 3);
}

TEST_F(MouseTest, SizingByEachEdgeAndCorner) {
  // Each case starts with zone 1 at (100,100)-(200,200) and grabs it 3 pixels inside an edge or
  // corner. Moving an edge changes only that side, and the other coordinate is ignored. A side
  // dragged onto or past the opposite line gives a zone 25 wide on the pointer's side: the right
  // side at x 100 gives 100 to 125, at x 90 gives 75 to 100, and the bottom at y 20 gives 20 to
  // 100.
  struct Case {
    const char* what;
    int gx, gy;  // grabbed at
    int mx, my;  // moved to
    TRect after;
  } cases[] = {
      {"left", 103, 150, 50, 170, TRect(50, 100, 200, 200)},
      {"top", 150, 103, 170, 40, TRect(100, 40, 200, 200)},
      {"right", 197, 150, 260, 10, TRect(100, 100, 260, 200)},
      {"bottom", 150, 197, 10, 270, TRect(100, 100, 200, 270)},
      {"top-left", 103, 103, 60, 70, TRect(60, 70, 200, 200)},
      {"top-right", 197, 103, 250, 80, TRect(100, 80, 250, 200)},
      {"bottom-right", 197, 197, 300, 260, TRect(100, 100, 300, 260)},
      {"bottom-left", 103, 197, 30, 280, TRect(30, 100, 200, 280)},
      {"right onto the left edge", 197, 150, 100, 150, TRect(100, 100, 125, 200)},
      {"right past the left edge: flipped", 197, 150, 90, 150, TRect(75, 100, 100, 200)},
      {"bottom far past the top: flipped", 150, 197, 150, 20, TRect(100, 20, 200, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m->Clear(0);
    THtrPad* z = Zone(m, 1, 100, 100, 200, 200);
    Press(c.gx, c.gy);
    EXPECT_EQ(m->mEditState, esSizeHeater);
    Move(c.mx, c.my);
    EXPECT_EQ(m->HeaterRect(z), c.after);
    Release(c.mx, c.my);
    EXPECT_EQ(m->HeaterRect(z), c.after);
  }
  // A flip that would leave the map is refused: the zone keeps its last shape.
  m->Clear(0);
  // Dragging the right edge to 60 gives 10 to 60. At 5, the flip would need 25 to the left of 10,
  // starting at -15, outside the map, so that move is ignored.
  THtrPad* z = Zone(m, 1, 10, 100, 110, 200);
  Press(107, 150);
  Move(60, 150);
  EXPECT_EQ(m->HeaterRect(z), TRect(10, 100, 60, 200));
  Move(5, 150);  // 25 to the left of 10 lies outside
  EXPECT_EQ(m->HeaterRect(z), TRect(10, 100, 60, 200));
  Release(5, 150);
  EXPECT_EQ(changes, 0);
}

TEST_F(MouseTest, ADraggedZoneIsPushedBackIntoTheMap) {
  // The zone is 80 wide, from 300 to 380, in a map 400 wide.
  THtrPad* z = Zone(m, 1, 300, 100, 380, 150);
  Press(340, 125);
  EXPECT_EQ(m->mEditState, esMoveHeater);
  EXPECT_EQ(Screen->Cursor, crNone);
  Move(390, 125);  // 50 right: stops at the map's right edge
  EXPECT_EQ(m->HeaterRect(z), TRect(320, 100, 400, 150));
  // mLastPt records the pointer at the last move that actually moved the zone.
  EXPECT_EQ(m->mLastPt, TPoint(390, 125));
  Move(600, 125);  // further right (clamped to 400) and back: nothing moves
  Move(395, 125);
  EXPECT_EQ(m->HeaterRect(z), TRect(320, 100, 400, 150));
  // Neither move shifted the zone, so mLastPt stays at 390. The next move is measured from it: 380
  // is 10 to the left, giving 310 to 390.
  EXPECT_EQ(m->mLastPt, TPoint(390, 125));
  Move(380, 125);  // left of where it last moved
  EXPECT_EQ(m->HeaterRect(z), TRect(310, 100, 390, 150));
  Move(380, -50);  // up: pushed down to the top
  EXPECT_EQ(m->HeaterRect(z), TRect(310, 0, 390, 50));
  Release(380, -50);
  EXPECT_EQ(m->mEditState, esIdle);
  // Mouse edits do not fire OnChangeRepair.
  EXPECT_EQ(changes, 0);
}

TEST_F(MouseTest, PopUpMenusActOnTheItemPressed) {
  // The hook takes the place of the menu's own tracking. It logs the captions, marking checked
  // items with "*", and returns the item to run, or nullptr for none. Only the first menu's
  // position is checked: it must be the pressed point in screen coordinates.
  THtrPad* z = Zone(m, 1, 100, 100, 200, 200);
  TTC* tc = Thermo(m, 2, 120, 120);
  std::vector<std::string> shown;
  TMenuItem* choose = nullptr;
  TPopupMenu::SetTrackHook([&](TPopupMenu* menu, int x, int y) {
    std::string items;
    for (int i = 0; i < menu->Items->Count(); ++i)
      items += menu->Items->GetItem(i)->GetCaption().str() + (menu->Items->GetItem(i)->GetChecked() ? "*" : "") + ";";
    shown.push_back(items);
    const TPoint screen = m->ClientToScreen(TPoint(125, 122));
    EXPECT_TRUE((x == screen.x && y == screen.y) || shown.size() > 1);
    return choose;
  });
  // The thermocouple's box lies over the zone: its menu, with the acceptance mark.
  choose = nullptr;
  Press(125, 122, mbRight);
  Release(125, 122, mbRight);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Remove Thermocouple;Acceptance TC*;");
  // Returning the acceptance item runs its click once the message loop turns. That clears Accept
  // and fires once, and the next menu shows the item unchecked.
  choose = m->mTCMenu->Items->GetItem(1);
  Press(125, 122, mbRight);
  Release(125, 122, mbRight);
  Application->ProcessMessages();
  EXPECT_FALSE(tc->Accept);
  EXPECT_EQ(changes, 1);
  choose = nullptr;
  Press(125, 122, mbRight);
  EXPECT_EQ(shown.back(), "Remove Thermocouple;Acceptance TC;");
  Release(125, 122, mbRight);
  // The zone's menu removes the zone and reports it.
  choose = m->mZoneMenu->Items->GetItem(0);
  // The zone menu's only item removes the zone, empties the selection and fires once.
  Press(180, 180, mbRight);
  Release(180, 180, mbRight);
  Application->ProcessMessages();
  EXPECT_EQ(shown.back(), "Remove Zone;");
  EXPECT_TRUE(m->Heaters(0).empty());
  EXPECT_EQ(m->mCurSel, TMapSelection());
  EXPECT_EQ(changes, 2);
  (void)z;
  // No menu with the left button held, for the middle button, or over nothing.
  const size_t before = shown.size();
  // A right press with MK_LBUTTON held, a middle press, and a right press over nothing open no
  // menu and start no edit.
  Press(125, 122, mbRight, MK_LBUTTON);
  Press(125, 122, mbMiddle);
  Press(350, 250, mbRight);
  Release(350, 250, mbRight);
  EXPECT_EQ(shown.size(), before);
  EXPECT_EQ(m->mEditState, esIdle);
}

TEST_F(MouseTest, AControlWithoutMenusIgnoresARightPress) {
  // This control is made without Loaded, so it has no menus. A right press still selects the
  // thermocouple under it but opens nothing.
  auto* plain = new TTestMap(&form);  // made at run time: never loaded, no menus
  plain->SetParent(&form);
  plain->SetBounds(0, 0, 400, 300);
  plain->SetRunStatus(ssMapEdit);
  Thermo(plain, 1, 50, 50);
  bool popped = false;
  TPopupMenu::SetTrackHook([&](TPopupMenu*, int, int) {
    popped = true;
    return nullptr;
  });
  plain->Perform(WM_RBUTTONDOWN, MK_RBUTTON, At(52, 50));
  plain->Perform(WM_RBUTTONUP, 0, At(52, 50));
  EXPECT_FALSE(popped);
  EXPECT_EQ(plain->mCurSel.pTC, plain->TCs(-1)[0]);
}

TEST_F(MouseTest, APlacementLeftUnnumberedGivesWayToTheNextOne) {
  // A zone still numbered -1 in the other task: its release never came.
  THtrPad* stale = Zone(m, -1, 10, 10, 40, 40, 1);
  // A zone numbered -1 left in task 1 would block the new placement's -1 in task 0. The press
  // removes it, so the placement goes ahead and the dialog's first free number is 1.
  ASSERT_NE(stale, nullptr);
  DialogLog log;
  Answer<TabZoneDlg>(log, 0, true);
  m->DesignNewHeater();
  Press(100, 100);
  ASSERT_NE(m->mCurSel.pHeater, nullptr);
  EXPECT_TRUE(m->Heaters(1).empty());
  Release(100, 100);
  EXPECT_EQ(m->Heaters(0).size(), 1u);
  EXPECT_EQ(m->Heaters(0)[0]->Number, 1);
}

// The host's timers keep running while a number dialog is up. One that frees the item
// being numbered (by clearing the task or loading a map into it) leaves the map as it made
// it, whatever the user then answers.
TEST_F(MouseTest, AHostTimerThatFreesTheItemBeingNumbered) {
  // The timer loads this file in the load cases: zone 5 and thermocouple 5 in a 400x300 map.
  const std::string file =
      (std::filesystem::temp_directory_path() / ("dxalpha-timer-" + std::to_string(::getpid()) + ".map")).string();
  std::ofstream(file, std::ios::binary)
      << Bytes().Header(400, 300).Zone(5, 200, 200, 260, 260).Byte(0).TC(5, 1, 250, 50).Byte(0).s;
  m->SetName("Map");
  form.SetName("MapForm");
  form.Show();
  Application->ProcessMessages();
  // The control's Qt widget, found by form and control names, receives the real mouse events.
  QWidget* w = user_input::FindWidget("MapForm", "Map");
  ASSERT_NE(w, nullptr);
  struct Case {
    const char* what;
    bool zone, load, ok;
  } cases[] = {
      {"zone, task cleared, OK", true, false, true},  {"zone, map loaded, OK", true, true, true},
      {"zone, map loaded, Cancel", true, true, false}, {"TC, task cleared, OK", false, false, true},
      {"TC, map loaded, OK", false, true, true},       {"TC, map loaded, Cancel", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty task 0 and a new 1 ms timer, which is enabled only once the
    // dialog is up.
    m->Clear(0);
    bool ticked = false;
    TTimer timer(nullptr);
    timer.SetEnabled(false);
    timer.SetInterval(1);
    timer.SetOnTimer([&](TObject*) {
      timer.SetEnabled(false);
      ticked = true;
      if (c.load) {
        EXPECT_TRUE(m->LoadMap(file.c_str(), 0));
      } else {
        m->Clear(0);
      }
    });
    // Inside the dialog the timer is enabled, and the dialog's message loop is pumped until it
    // ticks, for at most 5 seconds. Then OK or Cancel is clicked on the dialog's own button, and
    // the pushed result matches that button.
    sc::Push(sc::Form(
        [&](void* f) {
          // The timer ticks in the dialog's loop; then the user answers.
          timer.SetEnabled(true);
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
          while (!ticked && std::chrono::steady_clock::now() < until) Application->ProcessMessages();
          const std::string dialog = static_cast<TCustomForm*>(f)->Name.str();
          user_input::Click(user_input::FindWidget(dialog, c.ok ? "bOK" : "bCancel"));
        },
        c.ok ? mrOk : mrCancel));
    if (c.zone) m->DesignNewHeater();
    else m->DesignNewTC();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    Application->ProcessMessages();
    EXPECT_TRUE(ticked);
    // Whatever the answer, the task holds what the timer left: the loaded items, not new, or
    // nothing at all. There is no selection and no edit under way.
    EXPECT_EQ(Numbers(m->Heaters(0)), c.load ? std::vector<int>{5} : std::vector<int>{});
    EXPECT_EQ(Numbers(m->TCs(0)), c.load ? std::vector<int>{5} : std::vector<int>{});
    for (THtrPad* h : m->Heaters(0)) EXPECT_FALSE(h->IsNew);
    for (TTC* tc : m->TCs(0)) EXPECT_FALSE(tc->IsNew);
    EXPECT_EQ(m->mCurSel, TMapSelection());
    EXPECT_EQ(m->mEditState, esIdle);
  }
  std::filesystem::remove(file);
}

TEST_F(MouseTest, HostEventsFollowTheControlsOwnWork) {
  // OnMouseDown is replaced to read the state at the press. It shows the control has already
  // started moving the thermocouple when the host is told.
  m->SetBounds(0, 0, 500, 300);
  Thermo(m, 1, 100, 100);
  szEditState atDown = esIdle;
  m->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { atDown = m->mEditState; };
  Press(100, 100);
  EXPECT_EQ(atDown, esMoveTC);
  Move(460, -20);
  Release(460, -20);
  // In ssMapEdit the host's move event reports (400,0), the clamped point the thermocouple moved
  // to, while the release reports the raw point.
  EXPECT_EQ(events, (std::vector<std::string>{"move 400,0", "up 460,-20"}));
  // Not editing in ssRunning: the host gets the points as they are, a release still ends
  // a drag and shows the cursor again.
  events.clear();
  m->OnMouseDown = nullptr;
  // A drag starts in ssMapEdit, then ssRunning stops the editing. The move is passed on raw and
  // moves nothing, a press leaves the drag state as it is, and the release ends the drag and
  // restores the pointer. The thermocouple stays at (400,0).
  Press(400, 0);
  EXPECT_EQ(m->mEditState, esMoveTC);
  m->SetRunStatus(ssRunning);
  Move(460, -20);
  Press(400, 0);
  EXPECT_EQ(m->mEditState, esMoveTC);
  Release(470, 10);
  EXPECT_EQ(m->mEditState, esIdle);
  EXPECT_EQ(Screen->Cursor, crDefault);
  EXPECT_EQ(events, (std::vector<std::string>{"move 460,-20", "up 470,10"}));
  EXPECT_EQ(m->TCPoint(m->TCs(-1)[0]), TPoint(400, 0));
}

TEST_F(MouseTest, DragsRepaintOnlyWhatTheyCover) {
  // Moving the zone by (10,5) repaints the union of its old and new rectangles:
  // (100,100)-(150,150) with (110,105)-(160,155) gives (100,100)-(160,155).
  THtrPad* z = Zone(m, 1, 100, 100, 150, 150);
  TTC* tc = Thermo(m, 2, 300, 200);
  Press(120, 120);
  EXPECT_EQ(PaintsAfter(m, [&] { Move(130, 125); }), 1);
  EXPECT_EQ(m->dirty, TRect(100, 100, 160, 155));
  Release(130, 125);
  EXPECT_EQ(m->HeaterRect(z), TRect(110, 105, 160, 155));
  // A thermocouple drag repaints the union of its label box before and after the move.
  Press(300, 200);
  const TRect before = m->TCLabelRect(tc);
  PaintsAfter(m, [&] { Move(310, 190); });
  RECT u;
  const RECT a = before, b = m->TCLabelRect(tc);
  UnionRect(&u, &a, &b);
  EXPECT_EQ(m->dirty, TRect(u));
  Release(310, 190);
}

// Through the desktop: a move without a button reaches the control's hover test, and a
// press and release on its window place and number a thermocouple.
TEST_F(MouseTest, OnScreenTheMouseWorksThroughTheDesktop) {
  // These names let user_input find the control's Qt widget.
  m->SetName("Map");
  form.SetName("MapForm");
  Zone(m, 1, 100, 100, 200, 200);
  form.Show();
  Application->ProcessMessages();
  QWidget* w = user_input::FindWidget("MapForm", "Map");
  ASSERT_NE(w, nullptr);
  // A move with no button held reaches the hover test. Inside the zone it selects the zone with
  // crSizeAll; x 103 is in the left band, giving crSizeWE.
  QTest::mouseMove(w, QPoint(150, 150));
  Application->ProcessMessages();
  EXPECT_EQ(m->mCurSel.pHeater, m->Heaters(0)[0]);
  EXPECT_EQ(m->Cursor, crSizeAll);
  QTest::mouseMove(w, QPoint(103, 150));
  Application->ProcessMessages();
  EXPECT_EQ(m->Cursor, crSizeWE);

  // The thermocouple dialog's answer chooses number 7.
  DialogLog log;
  Answer<TabTCDlg>(log, 7, true);
  m->DesignNewTC();
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(300, 60));
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(300, 60));
  Application->ProcessMessages();
  ASSERT_EQ(m->TCs(0).size(), 1u);
  EXPECT_EQ(m->TCs(0)[0]->Number, 7);
  EXPECT_EQ(m->TCPoint(m->TCs(0)[0]), TPoint(300, 60));
  EXPECT_EQ(log.shown, 1);
}

// Through the desktop: a right click over a thermocouple or a zone opens that item's menu
// at the pointer, once; over nothing, no menu.
TEST_F(MouseTest, OnScreenARightClickOpensTheMenuOfTheItemUnderThePointer) {
  // The zone and the thermocouple lie apart, so each click point is over exactly one item.
  m->SetName("Map");
  form.SetName("MapForm");
  Zone(m, 1, 100, 100, 200, 200);
  Thermo(m, 2, 300, 60);
  form.Show();
  Application->ProcessMessages();
  QWidget* w = user_input::FindWidget("MapForm", "Map");
  ASSERT_NE(w, nullptr);
  std::vector<std::string> shown;
  TPopupMenu::SetTrackHook([&](TPopupMenu* menu, int x, int y) -> TMenuItem* {
    // ScreenToClient turns the menu's screen point back into control coordinates for the log.
    const TPoint at = m->ScreenToClient(TPoint(x, y));
    shown.push_back(menu->Items->GetItem(0)->GetCaption().str() + " at " + std::to_string(at.x) + "," +
                    std::to_string(at.y));
    return nullptr;
  });
  struct Case {
    QPoint at;
    std::vector<std::string> menus;
  };
  const Case cases[] = {
      {{302, 60}, {"Remove Thermocouple at 302,60"}},
      {{150, 150}, {"Remove Zone at 150,150"}},
      {{350, 250}, {}},
  };
  for (const Case& c : cases) {
    shown.clear();
    // Events go to the top-level window at the mapped point, as the desktop delivers a click. The
    // ASSERT confirms that point lands on the control's widget.
    const QPoint at = w->mapTo(w->window(), c.at);
    ASSERT_EQ(w->window()->childAt(at), w);
    QTest::mousePress(w->window()->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(w->window()->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    Application->ProcessMessages();
    EXPECT_EQ(shown, c.menus) << c.at.x() << "," << c.at.y();
  }
  EXPECT_EQ(m->mEditState, esIdle);
}

}  // namespace

// ---- The pointer over the number dialogs ----------------------------------------------------
// A placement hides the pointer from its press to its release, and the release opens the
// number dialog. While the dialog is up the pointer over it is the default one; once it has
// closed the pointer is hidden again for what is left of the drag (the host's form, active
// again, sees that), and the end of the release shows it.
#include <QCursor>
#include <QGuiApplication>

#include "ControlsQt.h"

namespace {

// OnActivate on the host form records the pointer state and the edit state when the form becomes
// active again after the dialog closes.
class PointerOverNumberDialog : public MouseTest {
 protected:
  // What was seen while the dialog was up and right after it closed.
  struct Seen {
    // Most start values differ from the expected ones, so a hook that never ran shows up as a
    // failure. overrideDuring is the exception, and the widget count covers the dialog hook.
    TCursor screenDuring = crNone;
    const QCursor* overrideDuring = nullptr;
    int widgets = 0;                           // dialog widgets looked at
    std::vector<std::string> widgetsNotArrow;  // those showing another shape
    int activations = 0;
    TCursor screenAfter = crDefault;
    Qt::CursorShape overrideAfter = Qt::ArrowCursor;
    int stateAfter = -1;
  };
  Seen seen;

  void SetUp() override {
    MouseTest::SetUp();
    m->SetName("Map");
    form.SetName("MapForm");
    // OnActivate fires when the host form is active again after the modal dialog closes, while the
    // release's drag is still under way.
    form.OnActivate = [this](TObject*) {
      ++seen.activations;
      seen.screenAfter = Screen->Cursor;
      const QCursor* c = QGuiApplication::overrideCursor();
      seen.overrideAfter = c ? c->shape() : Qt::ArrowCursor;
      seen.stateAfter = m->mEditState;
    };
    form.Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    form.OnActivate = nullptr;
    form.Hide();
    MouseTest::TearDown();
  }
  // The next dialog takes its first free number with OK, looking at the pointer first.
  void AnswerLooking() {
    // The hook looks at each widget of the dialog that is visible within its window and records
    // any whose cursor shape is not the arrow, then answers OK.
    sc::Push(sc::Form(
        [this](void* f) {
          seen.screenDuring = Screen->Cursor;
          seen.overrideDuring = QGuiApplication::overrideCursor();
          QWidget* window = vclqt::WidgetOf(static_cast<TCustomForm*>(f));
          for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(window)) continue;
            ++seen.widgets;
            if (w->cursor().shape() != Qt::ArrowCursor) seen.widgetsNotArrow.push_back(w->objectName().toStdString());
          }
        },
        mrOk));
  }
};

// For each kind, a placement is armed, pressed (which hides the pointer), moved and released; the
// release opens the number dialog.
TEST_F(PointerOverNumberDialog, ShowsTheDefaultPointerOverTheDialogAndHidesItAgainAfter) {
  struct Case {
    const char* what;
    bool zone;  // arms a new zone, else a new thermocouple
    QPoint press, release;
    szEditState drag;  // the drag the placement turns into
  };
  const Case cases[] = {
      {"zone", true, QPoint(100, 100), QPoint(160, 150), esSizeHeater},
      {"thermocouple", false, QPoint(300, 60), QPoint(280, 90), esMoveTC},
  };
  QWidget* w = user_input::FindWidget("MapForm", "Map");
  ASSERT_NE(w, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seen = Seen();
    AnswerLooking();
    if (c.zone) m->DesignNewHeater();
    else m->DesignNewTC();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, c.press);
    EXPECT_EQ(Screen->Cursor, crNone);
    QTest::mouseMove(w, c.release);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, c.release);
    Application->ProcessMessages();
    // While the dialog is up, the screen cursor is the default, no override cursor is set, and
    // more than six visible widgets were checked with none showing another shape.
    EXPECT_EQ(seen.screenDuring, crDefault);
    EXPECT_EQ(seen.overrideDuring, nullptr);
    EXPECT_GT(seen.widgets, 6);
    EXPECT_TRUE(seen.widgetsNotArrow.empty()) << seen.widgetsNotArrow.front();
    // The form is activated once after the dialog. At that point the placement has turned into its
    // drag and the pointer is hidden again.
    EXPECT_EQ(seen.activations, 1);
    EXPECT_EQ(seen.stateAfter, c.drag);
    EXPECT_EQ(seen.screenAfter, crNone);
    EXPECT_EQ(seen.overrideAfter, Qt::BlankCursor);
    // The release is over: the pointer shows.
    EXPECT_EQ(m->mEditState, esIdle);
    EXPECT_EQ(Screen->Cursor, crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
  // Each kind leaves one record in task 0.
  EXPECT_EQ(m->Heaters(0).size(), 1u);
  EXPECT_EQ(m->TCs(0).size(), 1u);
}

}  // namespace
