// DXAlpha: records and tasks, geometry and properties, off-screen rendering, the pop-up
// menu commands.
//
// Records. Each task's TRepair owns its zones and thermocouples in insertion order; zone
// and thermocouple numbers are unique across both tasks. Every operation that takes a task
// checks the index through GetRepair, whose assertion is kept in every build.
//
// Coordinates are doubles in map pixels of the map size each task records; they become
// whole pixels only by truncation toward zero (HeaterRect, TCPoint). A map box with a side
// of 0 (a control sized to nothing) is never scaled to: the tasks keep their coordinates
// and their recorded size, so the next real size scales them from where they were.
//
// Buffers. Slot 0 holds the control colour and the current task's outline (rotated), slot 1
// the same ANDed with the task's heater colour, slot 2 the frame each paint composes before
// copying the dirty part to the window. They exist from Loaded (outside the designer) to
// the destructor and are redrawn whenever what they show changes while the run status
// shows zones; a paint only copies blocks from them.
#include "DXAlpha.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "Dialogs.hpp"
#include "Forms.hpp"
#include "Screen.hpp"
#include "TypInfo.hpp"
#include "Wabtcselect.h"
#include "Wabzoneselect.h"
#include "files.h"
#include "windows.h"

// The control's invariants name its source as the class library's assertion does.
#define DXALPHA_ASSERT(cond) Assert((cond), #cond, "Custom Components\\DXAlpha", __LINE__)

namespace {

// Coordinates beyond this many pixels are held there, so that the integer arithmetic of
// hit tests, label boxes and rectangle sizes never overflows.
constexpr double kCoordLimit = 1 << 29;

// A double truncated toward zero into an int (NaN gives 0).
int Trunc(double v) {
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(v, -kCoordLimit, kCoordLimit));
}

// Built on first use: classes register their tables while the program starts.
const std::vector<AnsiString>& ShapeNames() {
  static const std::vector<AnsiString> names = {"rsEllipse", "rsRoundRect"};
  return names;
}
const std::vector<AnsiString>& UnitNames() {
  static const std::vector<AnsiString> names = {"tMetric", "tImperial"};
  return names;
}

// Fixed drawing colours.
constexpr COLORREF kLeadDot = 0xFF0000;     // blue
constexpr COLORREF kControlDot = 0x0000FF;  // red
constexpr COLORREF kLabelText = 0x000000;

// Label and temperature colours of a thermocouple in ssRunning, by status modulo 5.
struct TStateColours {
  COLORREF text, back;
};
constexpr TStateColours kStateColours[5] = {
    {0x000000, 0x000000}, {0xFF1810, 0xF7D6B5}, {0xFFFFFF, 0xFF1810}, {0x0000FF, 0xA5A5E7}, {0xFFFFFF, 0x0000FF}};

}  // namespace

// ---- Published properties ---------------------------------------------------------------

PUBLISHED(TDXAlpha) {
  published.Publish("Align")
      .Publish("Anchors")
      .Ident("Color", "TColor", &TDXAlpha::GetColor, &TDXAlpha::SetColor, clBlack)
      // A colour taken from the parent is not the control's own.
      .Stored([](TDXAlpha* c) { return !c->ParentColor && c->Color != clBlack; })
      .Int("RepairVert", &TDXAlpha::GetRepVert, &TDXAlpha::SetRepVert, 10)
      .Int("RepairHorz", &TDXAlpha::GetRepHorz, &TDXAlpha::SetRepHorz, 10)
      .Publish("Font")
      .Ident("Heater1Color", "TColor", &TDXAlpha::Heater1Color, &TDXAlpha::SetHtr1Color, clRed)
      .Ident("Heater2Color", "TColor", &TDXAlpha::Heater2Color, &TDXAlpha::SetHtr2Color, clBlue)
      .Bool("ParentColor", [](TDXAlpha* c) { return c->ParentColor; },
            [](TDXAlpha* c, bool v) { c->SetParentColor(v); }, true)
      .Publish("ParentFont")
      .Ident("RepairColor", "TColor", &TDXAlpha::RepairColor, &TDXAlpha::SetRepColor, clYellow)
      .Int("RepairHeight", &TDXAlpha::GetRepHeight, &TDXAlpha::SetRepHeight, 100)
      .Bool("RepairSymmetric", &TDXAlpha::GetSymmetric, &TDXAlpha::SetSymmetric, true)
      .Int("RepairWidth", &TDXAlpha::GetRepWidth, &TDXAlpha::SetRepWidth, 100)
      .Int("RepairAngle", &TDXAlpha::GetRepAng, &TDXAlpha::SetRepAng, 0)
      .Enum("Shape", &TDXAlpha::GetRepShape, &TDXAlpha::SetRepShape, rsEllipse, ShapeNames())
      .Object("TempFont", &TDXAlpha::TempFont)
      .Ident("TCColor", "TColor", &TDXAlpha::TCColor, &TDXAlpha::SetTCColor, clRed)
      .Enum("TempUnits", &TDXAlpha::TempUnits, &TDXAlpha::SetUnits, tMetric, UnitNames())
      .Publish("Visible")
      .Publish("OnMouseDown")
      .Publish("OnMouseUp")
      .Publish("OnMouseMove")
      .Event("OnChangeRepair", &TDXAlpha::OnChangeRepair)
      .Event("OnLoadMap", &TDXAlpha::OnLoadMap)
      .Publish("OnResize");
}

// ---- Construction and destruction --------------------------------------------------------

// No size of its own: the first SetBounds gives the map box. The control takes its
// parent's colour, as the class library's controls do by default.
TDXAlpha::TDXAlpha(TComponent* AOwner)
    : TCustomControl(AOwner),
      Heater1Color(clRed),
      Heater2Color(clBlue),
      RepairColor(clYellow),
      TCColor(clRed),
      mBufferDC{nullptr, nullptr, nullptr},
      mBufferBitmap{nullptr, nullptr, nullptr},
      mRepair{nullptr, nullptr},
      mEditState(esIdle),
      TempUnits(tMetric),
      mRunStatus(ssRepair),
      TempFont(nullptr),
      mDefCursor(crDefault),
      mReady(false),
      mFlashPhase(false),
      mTaskNo(0),
      mLabelHeight(0),
      mTempHeight(0),
      mMapWidth(0),
      mMapHeight(0),
      mTCRadius(6),
      mTCMenu(nullptr),
      mZoneMenu(nullptr) {
  FParentColor = true;
  TempFont = new TFont;
  mRepair[0] = new TRepair;
  mRepair[1] = new TRepair;
  mDefCursor = Cursor;
  mCurSel = TMapSelection();
  mPrevSel = TMapSelection();
}

TDXAlpha::~TDXAlpha() {
  if (mReady) DeleteBuffers();
  for (int t = 0; t < 2; ++t) {
    DeleteTCs(t);
    DeleteHeaters(t);
    delete mRepair[t];
    mRepair[t] = nullptr;
  }
  delete TempFont;
  TempFont = nullptr;
}

void TDXAlpha::Loaded() {
  TCustomControl::Loaded();
  if (ComponentState.Contains(csDesigning)) return;
  if (!CreateBuffers(SIZE{mMapWidth, mMapHeight})) {
    ShowMessage("Failed to Initialise Offscreen Buffers");
    PostMessageA(Handle(), WM_QUIT, 0, 0);
  }
  if (!InitMenus()) {
    ShowMessage("Failed to Initialise Menus");
    PostMessageA(Handle(), WM_QUIT, 0, 0);
  }
  // From here on coordinates are placed in the map box: each task records it as its map
  // size (a task that already had one is scaled to it), so the next resize or copy to a
  // bitmap scales them from the right size instead of taking the box as their first size.
  ResizeMap(0, SIZE{mMapWidth, mMapHeight});
  ResizeMap(1, SIZE{mMapWidth, mMapHeight});
  mReady = true;
}

// ---- Records and tasks ----------------------------------------------------------------------

// A new record at the end of a task's list of that kind, unless a record of that kind in
// either task has the number already.
template <class T>
T* TDXAlpha::NewItem(std::vector<std::unique_ptr<T>> TRepair::*List, int iNumber, int iTaskNo) {
  for (TRepair* rec : mRepair)
    for (const auto& item : rec->*List)
      if (item->Number == iNumber) return nullptr;
  auto& list = GetRepair(iTaskNo)->*List;
  auto made = std::make_unique<T>();
  made->Number = iNumber;
  list.push_back(std::move(made));
  return list.back().get();
}

namespace {
// Takes a record out of its list and frees it (nothing when the list does not hold it).
template <class T>
void RemoveItem(std::vector<std::unique_ptr<T>>& List, T* Item) {
  auto it = std::find_if(List.begin(), List.end(), [Item](const std::unique_ptr<T>& p) { return p.get() == Item; });
  if (it != List.end()) List.erase(it);
}
}  // namespace

TDXAlpha::TRepair* TDXAlpha::GetRepair(int iTaskNo) const {
  DXALPHA_ASSERT(iTaskNo>=0 && iTaskNo<=1);
  return mRepair[iTaskNo];
}

TRect TDXAlpha::GetRect() const { return TRect(0, 0, mMapWidth, mMapHeight); }

THtrPad* TDXAlpha::NewHeater(int iNumber, int iTaskNo) {
  THtrPad* h = NewItem(&TRepair::HeaterList, iNumber, iTaskNo);
  if (h) InvalidateMap(nullptr);
  return h;
}

TTC* TDXAlpha::NewTC(int iNumber, int iTaskNo) {
  TTC* tc = NewItem(&TRepair::TCList, iNumber, iTaskNo);
  if (tc) InvalidateMap(nullptr);
  return tc;
}

void TDXAlpha::DesignNewHeater() {
  mEditState = esPlaceHeater;
  mCurSel = TMapSelection();
  SetCursor(crCross);
}

void TDXAlpha::DesignNewTC() {
  mEditState = esPlaceTC;
  mCurSel = TMapSelection();
  SetCursor(crCross);
}

// The selection stays as it is, unless it names a record being freed: the selection kept
// across a change of task may name one of the other task.
void TDXAlpha::DeleteHeaters(int iTaskNo) {
  auto& list = GetRepair(iTaskNo)->HeaterList;
  while (!list.empty()) RemoveHeater(list.front().get(), iTaskNo);
}

void TDXAlpha::DeleteTCs(int iTaskNo) {
  auto& list = GetRepair(iTaskNo)->TCList;
  while (!list.empty()) RemoveTC(list.front().get(), iTaskNo);
}

void TDXAlpha::Clear(int iTaskNo) {
  DeleteTCs(iTaskNo);
  DeleteHeaters(iTaskNo);
  if (iTaskNo != mTaskNo) return;
  ClearSelection();
  InvalidateMap(nullptr);
}

void TDXAlpha::ClearSelection() {
  mCurSel = TMapSelection();
  mPrevSel = TMapSelection();
}

std::vector<THtrPad*> TDXAlpha::Heaters(int iTaskNo) const {
  std::vector<THtrPad*> out;
  for (const auto& h : GetRepair(iTaskNo == -1 ? mTaskNo : iTaskNo)->HeaterList) out.push_back(h.get());
  return out;
}

std::vector<TTC*> TDXAlpha::TCs(int iTaskNo) const {
  std::vector<TTC*> out;
  for (const auto& tc : GetRepair(iTaskNo == -1 ? mTaskNo : iTaskNo)->TCList) out.push_back(tc.get());
  return out;
}

// The remainder of n by 2 keeps n's sign, so an odd negative n gives -1: its magnitude is
// taken, so -3 chooses task 1 as 3 does.
void TDXAlpha::SetTaskNo(int n) {
  const int task = std::abs(n % 2);
  if (task == mTaskNo) return;
  mTaskNo = task;
  if (mReady) RedrawBuffers(true);
}

void TDXAlpha::RemoveHeater(THtrPad* Heater, int iTaskNo) {
  if (mCurSel.pHeater == Heater) {
    mCurSel = TMapSelection();
    if (mEditState >= esMoveHeater) mEditState = esIdle;
  }
  if (mPrevSel.pHeater == Heater) mPrevSel = TMapSelection();
  RemoveItem(GetRepair(iTaskNo)->HeaterList, Heater);
}

void TDXAlpha::RemoveTC(TTC* TC, int iTaskNo) {
  if (mCurSel.pTC == TC) {
    mCurSel = TMapSelection();
    if (mEditState >= esMoveHeater) mEditState = esIdle;
  }
  if (mPrevSel.pTC == TC) mPrevSel = TMapSelection();
  RemoveItem(GetRepair(iTaskNo)->TCList, TC);
}

// ---- Integer geometry and hit tests ---------------------------------------------------------

TRect TDXAlpha::HeaterRect(const THtrPad* Heater) const {
  return TRect(Trunc(Heater->Left), Trunc(Heater->Top), Trunc(Heater->Right), Trunc(Heater->Bottom));
}

TPoint TDXAlpha::TCPoint(const TTC* TC) const { return TPoint(Trunc(TC->X), Trunc(TC->Y)); }

// The edge band is 8 pixels deep inside the zone. Of two adjacent near edges the first in
// the order left, top, right, bottom names the corner; of two opposite ones (a zone narrower
// or lower than 16 pixels) the later wins.
int TDXAlpha::HitTestHeater(THtrPad* Heater, int x, int y, TMapSelection& Sel) const {
  const TRect r = HeaterRect(Heater);
  if (x < r.Left || x >= r.Right || y < r.Top || y >= r.Bottom) {
    Sel = TMapSelection();
    return 0;
  }
  const bool near[4] = {std::abs(r.Left - x) < 8, std::abs(r.Top - y) < 8, std::abs(r.Right - x) < 8,
                        std::abs(r.Bottom - y) < 8};
  int edge = -1, corner = 0;
  for (int i = 0; i < 4; ++i) {
    if (!near[i]) continue;
    edge = i;
    if (near[(i + 1) % 4]) {
      corner = 1;
      break;
    }
  }
  Sel = TMapSelection{Heater, nullptr, edge, corner};
  return edge == -1 ? 1 : 2;
}

// The box covers the dot and the label line to its right.
bool TDXAlpha::HitTestTC(TTC* TC, int x, int y, int radius, TMapSelection& Sel) const {
  const TPoint p = TCPoint(TC);
  const int k = radius + 1;
  if (x >= p.x - k && x < p.x + 50 && y >= p.y - k && y < p.y + std::abs(k)) {
    Sel = TMapSelection{nullptr, TC, -1, -1};
    return true;
  }
  Sel = TMapSelection();
  return false;
}

TRect TDXAlpha::TCLabelRect(const TTC* TC) const {
  const TPoint p = TCPoint(TC);
  const int k = mTCRadius + 1;
  return TRect(p.x - k, p.y - k, p.x + 50, p.y + std::max(k, mLabelHeight + mTempHeight - k));
}

void TDXAlpha::InvalidateMap(const RECT* R) {
  if (HandleAllocated()) InvalidateRect(Handle(), R, FALSE);
}

// ---- Geometry ----------------------------------------------------------------------------------

// The map box is the largest 4:3 rectangle at the top-left corner; sizes below 0 give 0.
void TDXAlpha::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  const int64_t w = AWidth, h = AHeight;
  int64_t bw, bh;
  if (3 * w > 4 * h) {
    bw = (4 * h) / 3;
    bh = h;
  } else {
    bw = w;
    bh = (3 * w) / 4;
  }
  const SIZE box{static_cast<LONG>(std::max<int64_t>(0, bw)), static_cast<LONG>(std::max<int64_t>(0, bh))};
  if (mReady) {
    ResizeMap(0, box);
    ResizeMap(1, box);
    ResizeBuffers(box);
  }
  mMapWidth = box.cx;
  mMapHeight = box.cy;
  RepairChanged();
}

// A size without area is not recorded: scaling to it would put every coordinate at 0 and
// leave nothing to scale back from.
void TDXAlpha::ResizeMap(int iTaskNo, SIZE Size) {
  TRepair* rec = GetRepair(iTaskNo);
  if (Size.cx <= 0 || Size.cy <= 0) return;
  if (rec->MapWidth != 0 && rec->MapHeight != 0) {
    const double sx = static_cast<double>(Size.cx) / rec->MapWidth;
    const double sy = static_cast<double>(Size.cy) / rec->MapHeight;
    for (const auto& h : rec->HeaterList) {
      h->Left *= sx;
      h->Right *= sx;
      h->Top *= sy;
      h->Bottom *= sy;
    }
    for (const auto& tc : rec->TCList) {
      tc->X *= sx;
      tc->Y *= sy;
    }
    rec->RepWidth *= sx;
    rec->RepHeight *= sy;
    rec->RepHorz *= sx;
    rec->RepVert *= sy;
  }
  rec->MapWidth = Size.cx;
  rec->MapHeight = Size.cy;
}

int TDXAlpha::GetRepWidth() const { return Trunc(GetRepair(mTaskNo)->RepWidth); }
int TDXAlpha::GetRepHeight() const { return Trunc(GetRepair(mTaskNo)->RepHeight); }
int TDXAlpha::GetRepHorz() const { return Trunc(GetRepair(mTaskNo)->RepHorz); }
int TDXAlpha::GetRepVert() const { return Trunc(GetRepair(mTaskNo)->RepVert); }
int TDXAlpha::GetRepAng() const { return GetRepair(mTaskNo)->RepAngle; }
szShape TDXAlpha::GetRepShape() const { return GetRepair(mTaskNo)->RepShape; }
bool TDXAlpha::GetSymmetric() const { return GetRepair(mTaskNo)->RepSymmetric; }

// Only the side being set is compared with what is stored.
void TDXAlpha::SetRepWidth(int a) {
  const double m = std::fabs(static_cast<double>(a));
  const TRepair* rec = GetRepair(mTaskNo);
  if (rec->RepWidth == m) return;
  SetRepairBounds(m, rec->RepSymmetric ? m : rec->RepHeight);
}

void TDXAlpha::SetRepHeight(int a) {
  const double m = std::fabs(static_cast<double>(a));
  const TRepair* rec = GetRepair(mTaskNo);
  if (rec->RepHeight == m) return;
  SetRepairBounds(rec->RepSymmetric ? m : rec->RepWidth, m);
}

// A field of the current outline: an equal value changes nothing.
template <class T>
void TDXAlpha::ChangeRepair(T TRepair::*Field, T Value) {
  TRepair* rec = GetRepair(mTaskNo);
  if (rec->*Field == Value) return;
  rec->*Field = Value;
  RepairChanged();
}

void TDXAlpha::SetRepHorz(int a) { ChangeRepair(&TRepair::RepHorz, std::fabs(static_cast<double>(a))); }
void TDXAlpha::SetRepVert(int a) { ChangeRepair(&TRepair::RepVert, std::fabs(static_cast<double>(a))); }
void TDXAlpha::SetRepAng(int a) {
  ChangeRepair(&TRepair::RepAngle, static_cast<int>(std::llabs(static_cast<long long>(a)) % 91));
}
void TDXAlpha::SetRepShape(szShape s) { ChangeRepair(&TRepair::RepShape, s); }

// Setting or clearing the flag squares the outline on its larger side, at most the map
// box's smaller side.
void TDXAlpha::SetSymmetric(bool b) {
  TRepair* rec = GetRepair(mTaskNo);
  if (rec->RepSymmetric == b) return;
  rec->RepSymmetric = b;
  const double s = std::min(std::max(rec->RepWidth, rec->RepHeight),
                            static_cast<double>(std::min(mMapWidth, mMapHeight)));
  SetRepairBounds(s, s);
}

void TDXAlpha::SetRepairBounds(double Width, double Height) {
  TRepair* rec = GetRepair(mTaskNo);
  rec->RepWidth = Width;
  rec->RepHeight = Height;
  RepairChanged();
}

void TDXAlpha::RepairChanged() {
  if (mRunStatus == ssRepair) InvalidateMap(nullptr);
  else if (mReady) RedrawBuffers(true);
  if (OnChangeRepair) OnChangeRepair(this);
}

void TDXAlpha::SetColor(TColor Value) {
  TCustomControl::SetColor(Value);
  RepairChanged();
}

// The class library hands a parent's colour down by its own colour change, past SetColor:
// the buffers would keep the old colour while the strip beside the map took the new one.
// Only the pictures follow; the host changed the parent, not the map, so OnChangeRepair
// does not fire.
void TDXAlpha::ParentColorChanged() {
  const TColor was = Color;
  TCustomControl::ParentColorChanged();
  if (Color != was && mRunStatus != ssRepair && mReady) RedrawBuffers(true);
}

// A colour field of the control: an equal value changes nothing.
void TDXAlpha::ChangeColor(TColor& Field, TColor Value) {
  if (Field == Value) return;
  Field = Value;
  RepairChanged();
}

void TDXAlpha::SetHtr1Color(TColor Value) { ChangeColor(Heater1Color, Value); }
void TDXAlpha::SetHtr2Color(TColor Value) { ChangeColor(Heater2Color, Value); }
void TDXAlpha::SetRepColor(TColor Value) { ChangeColor(RepairColor, Value); }
void TDXAlpha::SetTCColor(TColor Value) { ChangeColor(TCColor, Value); }

// The line heights stay as last measured until the buffers are redrawn.
void TDXAlpha::SetFont(TFont* Value) {
  Font->Assign(Value);
  InvalidateMap(nullptr);
}

void TDXAlpha::SetTempFont(TFont* Value) {
  TempFont->Assign(Value);
  InvalidateMap(nullptr);
}

void TDXAlpha::SetUnits(eTempUnits Value) {
  TempUnits = Value;
  InvalidateMap(nullptr);
}

void TDXAlpha::SetRunStatus(szRunSS Value) {
  if (mRunStatus == Value) return;
  mRunStatus = Value;
  if (Value != ssRepair && mReady) RedrawBuffers(true);
  InvalidateMap(nullptr);
}

// ---- Buffers ------------------------------------------------------------------------------------

// Each handle goes into its slot as soon as it exists, so DeleteBuffers frees whatever a
// failed creation left.
bool TDXAlpha::CreateBuffers(SIZE Size) {
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  bool made = true;
  for (int i = 0; i < 3 && made; ++i) {
    mBufferDC[i] = CreateCompatibleDC(screen);
    if (!mBufferDC[i]) {
      made = false;
      break;
    }
    mBufferBitmap[i] = CreateCompatibleBitmap(screen, Size.cx, Size.cy);
    if (!mBufferBitmap[i]) made = false;
  }
  ReleaseDC(nullptr, screen);
  if (!made) return false;
  for (int i = 0; i < 3; ++i)
    if (!SelectObject(mBufferDC[i], mBufferBitmap[i])) return false;
  return true;
}

void TDXAlpha::DeleteBuffers() {
  for (int i = 0; i < 3; ++i) {
    if (mBufferDC[i]) DeleteDC(mBufferDC[i]);
    if (mBufferBitmap[i]) DeleteObject(mBufferBitmap[i]);
    mBufferDC[i] = nullptr;
    mBufferBitmap[i] = nullptr;
  }
}

void TDXAlpha::ResizeBuffers(SIZE Size) {
  DeleteBuffers();
  CreateBuffers(Size);
}

// ---- Drawing ------------------------------------------------------------------------------------

void TDXAlpha::DrawBackground(HDC DC, const RECT& R, bool useColor) {
  HBRUSH back = CreateSolidBrush(useColor ? ColorToRGB(Color) : RGB(255, 255, 255));
  FillRect(DC, &R, back);
  DeleteObject(back);

  // The outline is centred in a rectangle that starts at 0,0; the halvings truncate toward
  // zero, so an outline larger than R gets a negative offset.
  const TRepair* rec = GetRepair(mTaskNo);
  RECT outline;
  SetRect(&outline, 0, 0, Trunc(rec->RepWidth), Trunc(rec->RepHeight));
  OffsetRect(&outline, (R.right - outline.right) / 2, (R.bottom - outline.bottom) / 2);

  SetGraphicsMode(DC, GM_ADVANCED);
  RotateBuffer(DC, rec->RepAngle, R);
  HBRUSH fill = CreateSolidBrush(ColorToRGB(RepairColor));
  HGDIOBJ oldBrush = SelectObject(DC, fill);
  if (rec->RepShape == rsEllipse)
    Ellipse(DC, outline.left, outline.top, outline.right, outline.bottom);
  else
    RoundRect(DC, outline.left, outline.top, outline.right, outline.bottom, Trunc(rec->RepHorz),
              Trunc(rec->RepVert));
  // The mode can only go back once the transform is the identity again.
  ModifyWorldTransform(DC, nullptr, MWT_IDENTITY);
  SetGraphicsMode(DC, GM_COMPATIBLE);
  SelectObject(DC, oldBrush);
  DeleteObject(fill);
}

// Turns about the centre of R; a positive angle turns clockwise on screen.
void TDXAlpha::RotateBuffer(HDC DC, int Angle, const RECT& R) {
  if (Angle == 0) {
    ModifyWorldTransform(DC, nullptr, MWT_IDENTITY);
    return;
  }
  const double t = Angle * (1.0 / 180.0) * 3.141592653589793;
  const double c = std::cos(t), s = std::sin(t);
  const int cx = R.right / 2, cy = R.bottom / 2;
  XFORM xf;
  xf.eM11 = static_cast<float>(c);
  xf.eM12 = static_cast<float>(s);
  xf.eM21 = static_cast<float>(-s);
  xf.eM22 = static_cast<float>(c);
  xf.eDx = static_cast<float>(cx - c * cx + s * cy);
  xf.eDy = static_cast<float>(cy - c * cy - s * cx);
  SetWorldTransform(DC, &xf);
}

// Without buffers there is nothing to redraw; the window still repaints (by the direct
// path) when asked to.
void TDXAlpha::RedrawBuffers(bool useColor) {
  if (mBufferBitmap[0] && mBufferDC[1] && mBufferDC[2]) {
    BITMAP bm{};
    GetObjectA(mBufferBitmap[0], sizeof(bm), &bm);
    RECT R;
    SetRect(&R, 0, 0, bm.bmWidth, bm.bmHeight);
    DrawBackground(mBufferDC[0], R, useColor);

    // The heater layer: every background pixel ANDed with the task's heater colour.
    HBRUSH tint = CreateSolidBrush(ColorToRGB(mTaskNo == 0 ? Heater1Color : Heater2Color));
    HGDIOBJ oldBrush = SelectObject(mBufferDC[1], tint);
    BitBlt(mBufferDC[1], 0, 0, R.right, R.bottom, mBufferDC[0], 0, 0, MERGECOPY);
    SelectObject(mBufferDC[1], oldBrush);
    DeleteObject(tint);

    // The second measurement takes the rectangle as the first one left it.
    RECT measure;
    CopyRect(&measure, &R);
    HGDIOBJ oldFont = SelectObject(mBufferDC[2], Font->Handle());
    mLabelHeight = DrawTextA(mBufferDC[2], "TC1", -1, &measure, DT_CALCRECT);
    SelectObject(mBufferDC[2], TempFont->Handle());
    mTempHeight = DrawTextA(mBufferDC[2], "Temp", -1, &measure, DT_CALCRECT);
    SelectObject(mBufferDC[2], oldFont);
  }
  if (useColor) InvalidateMap(nullptr);
}

void TDXAlpha::Render(HDC DC, const RECT& R) {
  if (mRunStatus == ssRepair) {
    DrawBackground(DC, R, true);
    return;
  }
  const TRepair* rec = GetRepair(mTaskNo);
  const int radius = mTCRadius;

  // Background, zones cut out of the heater layer, thermocouple dots.
  HBRUSH tcBrush = CreateSolidBrush(ColorToRGB(TCColor));
  HBRUSH leadBrush = CreateSolidBrush(kLeadDot);
  HBRUSH controlBrush = CreateSolidBrush(kControlDot);
  HGDIOBJ oldBrush = SelectObject(DC, tcBrush);
  HGDIOBJ oldPen = SelectObject(DC, GetStockObject(BLACK_PEN));
  BitBlt(DC, 0, 0, R.right, R.bottom, mBufferDC[0], 0, 0, SRCCOPY);
  for (const auto& h : rec->HeaterList) {
    const RECT r = HeaterRect(h.get());
    if (!IsRectEmpty(&r)) BitBlt(DC, r.left, r.top, r.right - r.left, r.bottom - r.top, mBufferDC[1], r.left, r.top, SRCCOPY);
  }
  for (const auto& tc : rec->TCList) {
    const TPoint p = TCPoint(tc.get());
    SelectObject(DC, tc->Lead ? leadBrush : tc->Control ? controlBrush : tcBrush);
    Ellipse(DC, p.x - radius, p.y - radius, p.x + radius, p.y + radius);
  }
  SelectObject(DC, oldBrush);
  SelectObject(DC, oldPen);
  DeleteObject(tcBrush);
  DeleteObject(leadBrush);
  DeleteObject(controlBrush);

  // Frames and labels; in ssRunning the live values and the state colours.
  const bool running = mRunStatus == ssRunning;
  HGDIOBJ oldFont = SelectObject(DC, Font->Handle());
  const int oldMode = SetBkMode(DC, TRANSPARENT);
  const COLORREF oldText = SetTextColor(DC, kLabelText);
  const COLORREF oldBack = GetBkColor(DC);
  for (const auto& h : rec->HeaterList) {
    const RECT r = HeaterRect(h.get());
    if (IsRectEmpty(&r)) continue;
    FrameRect(DC, &r, GetStockObject(GRAY_BRUSH));
    if (h->IsNew) continue;
    RECT inner = r;
    InflateRect(&inner, -4, -4);
    const AnsiString label = "Zone-" + IntToStr(h->Number);
    SelectObject(DC, Font->Handle());
    DrawTextA(DC, label.c_str(), label.Length(), &inner, DT_SINGLELINE);
    if (!running) continue;
    inner.top += mLabelHeight;
    const AnsiString temp = TempText(h->Temp, false);
    SelectObject(DC, TempFont->Handle());
    DrawTextA(DC, temp.c_str(), temp.Length(), &inner, DT_SINGLELINE);
  }
  for (const auto& tc : rec->TCList) {
    if (tc->IsNew) continue;
    const TPoint p = TCPoint(tc.get());
    const AnsiString label = "TC-" + IntToStr(tc->Number);
    SelectObject(DC, Font->Handle());
    if (running) {
      const TStateColours& c = kStateColours[((tc->Status % 5) + 5) % 5];
      SetTextColor(DC, c.text);
      SetBkColor(DC, c.back);
      SetBkMode(DC, tc->Status == 0 ? TRANSPARENT : OPAQUE);
    } else {
      SetTextColor(DC, kLabelText);
      SetBkMode(DC, TRANSPARENT);
    }
    if (!tc->Flashing || mFlashPhase) TextOutA(DC, p.x + radius + 3, p.y - radius - 2, label.c_str(), label.Length());
    // The temperature stays while a flashing label blinks.
    if (!running) continue;
    const AnsiString temp = TempText(tc->Temp, true);
    SelectObject(DC, TempFont->Handle());
    TextOutA(DC, p.x + 8, p.y + mLabelHeight - 7, temp.c_str(), temp.Length());
  }
  SetBkMode(DC, oldMode);
  SetTextColor(DC, oldText);
  SetBkColor(DC, oldBack);
  SelectObject(DC, oldFont);
}

// One decimal, the degree mark (byte 0xBA of the code page) and C or F. The two special
// values of a thermocouple read as words, whatever the unit.
AnsiString TDXAlpha::TempText(double Celsius, bool Thermocouple) const {
  if (Thermocouple && Celsius == 310.0) return "Open/Ct";
  if (Thermocouple && Celsius == 305.0) return "TC Rev";
  const bool metric = TempUnits == tMetric;
  const AnsiString pattern = AnsiString("0.0") + '\xBA' + (metric ? 'C' : 'F');
  return FormatFloat(pattern, metric ? Celsius : Celsius * 1.8 + 32);
}

// ---- Live values -------------------------------------------------------------------------------

// Only numbers the host's arrays have entries for take values: 1 to 6 for zones, 1 to 32
// for thermocouples (a record still being placed has -1).
void TDXAlpha::UpdateZones(const double* Temps) {
  for (const auto& h : GetRepair(mTaskNo)->HeaterList) {
    if (h->Number >= 1 && h->Number <= 6) h->Temp = Temps[h->Number - 1];
    const RECT r = HeaterRect(h.get());
    InvalidateMap(&r);
  }
}

// A control entry that names no thermocouple number (above 32) is passed over.
void TDXAlpha::UpdateTCs(const double* Temps, const int* Info, const int* ControlTCs, int LeadTC) {
  bool control[33] = {};
  for (int i = 0; i < 6; ++i)
    if (ControlTCs[i] >= 1 && ControlTCs[i] <= 32) control[ControlTCs[i]] = true;
  for (const auto& tc : GetRepair(mTaskNo)->TCList) {
    const int n = tc->Number;
    if (n >= 1 && n <= 32) {
      tc->Temp = Temps[n - 1];
      tc->Status = Info[n - 1] & 0x7F;
      tc->Flashing = (Info[n - 1] & 0x80) != 0;
      tc->Control = control[n];
      tc->Lead = n == LeadTC;
    }
    const RECT r = TCLabelRect(tc.get());
    InvalidateMap(&r);
  }
}

void TDXAlpha::SetFlash(bool Phase) {
  mFlashPhase = Phase;
  for (const auto& tc : GetRepair(mTaskNo)->TCList)
    if (tc->Flashing) {
      const RECT r = TCLabelRect(tc.get());
      InvalidateMap(&r);
    }
}

// The strip beside or below the 4:3 map is filled a shade darker than the control colour
// (a component below 10 goes to 0).
void TDXAlpha::PaintScreen() {
  const COLORREF c = ColorToRGB(Color);
  auto darker = [](BYTE v) { return static_cast<BYTE>(v < 10 ? 0 : v - 10); };
  HBRUSH rest = CreateSolidBrush(RGB(darker(GetRValue(c)), darker(GetGValue(c)), darker(GetBValue(c))));
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  const RECT map = GetRect();
  RECT client, strip;
  GetClientRect(Handle(), &client);
  SubtractRect(&strip, &client, &map);
  if (!mBufferBitmap[0]) {
    DrawBackground(dc, map, true);
    FillRect(dc, &strip, rest);
  } else {
    Render(mBufferDC[2], map);
    RECT part;
    if (IntersectRect(&part, &ps.rcPaint, &map))
      BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, mBufferDC[2], part.left,
             part.top, SRCCOPY);
    if (IntersectRect(&part, &ps.rcPaint, &strip)) FillRect(dc, &part, rest);
  }
  EndPaint(Handle(), &ps);
  DeleteObject(rest);
}

void TDXAlpha::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT:
      PaintScreen();
      break;
    case WM_ERASEBKGND:
      break;
    default:
      TCustomControl::WndProc(Message);
  }
}

// The map is scaled to the bitmap's size and back, so the picture is the one the control
// shows, at another size, on white.
bool TDXAlpha::CopyToBitmap(TBitmap* Bitmap, int Width, int Height) {
  if (!mReady) return false;
  const double k = std::min(Width * 0.25, Height * (1.0 / 3.0));
  const int w = Trunc(4 * k), h = Trunc(3 * k);
  if (w <= 0 || h <= 0) return false;
  ResizeMap(mTaskNo, SIZE{w, h});
  ResizeBuffers(SIZE{w, h});
  RedrawBuffers(false);
  Bitmap->SetWidth(w);
  Bitmap->SetHeight(h);
  Render(Bitmap->Canvas->Handle, RECT{0, 0, w, h});
  ResizeMap(mTaskNo, SIZE{mMapWidth, mMapHeight});
  ResizeBuffers(SIZE{mMapWidth, mMapHeight});
  RedrawBuffers(true);
  return true;
}

// ---- Checks against the data table ---------------------------------------------------------------

// A record whose number has no entry in the table (one still being placed, numbered -1)
// is neither asked about nor judged: it is not part of the map until it has its number.
// The walk goes by position, and a record is removed only if it is still where it was
// once the question is answered.
void TDXAlpha::CheckTCZoneLocations(const int* ZoneTasks, const int* TCTasks) {
  for (int t = 0; t < 2; ++t) {
    CheckLocations(t, GetRepair(t)->HeaterList, ZoneTasks, 6, "Zone ", "zone", "Remove Zone", &TDXAlpha::RemoveHeater);
    CheckLocations(t, GetRepair(t)->TCList, TCTasks, 32, "TC ", "TC", "Remove TC", &TDXAlpha::RemoveTC);
  }
}

// One list of task Task against its table of Count entries; Title and Noun name the kind
// of record in the questions.
template <class T>
void TDXAlpha::CheckLocations(int Task, std::vector<std::unique_ptr<T>>& List, const int* Tasks, int Count,
                              const char* Title, const char* Noun, const char* Caption,
                              void (TDXAlpha::*Remove)(T*, int)) {
  for (size_t i = 0; i < List.size();) {
    T* item = List[i].get();
    const int n = item->Number;
    const int v = n >= 1 && n <= Count ? Tasks[n - 1] : Task + 1;
    AnsiString text;
    if (v == 0)
      text = Title + IntToStr(n) + " is not in the data table\nDo you wish to remove this " + Noun + " from the map?";
    else if (v != Task + 1)
      text = Title + IntToStr(n) + " is placed in the wrong task\nDo you wish to remove this " + Noun +
             " so it can be placed in the correct task";
    if (!text.IsEmpty() && Application->MessageBox(text.c_str(), Caption, MB_YESNO | MB_ICONQUESTION) == IDYES &&
        i < List.size() && List[i].get() == item) {
      (this->*Remove)(item, Task);
      continue;
    }
    ++i;
  }
}

// Every number starts with the verdict of a number that is not placed; each placed record
// then gives its own. A thermocouple inside several zones takes the verdict of the last.
bool TDXAlpha::CheckTCZoneConfig(const int* ZoneTasks, const int* TCTasks, const int* TCZones) const {
  bool zoneRight[6], tcInTask[32], tcInZone[32];
  for (int n = 0; n < 6; ++n) zoneRight[n] = ZoneTasks[n] == 0;
  for (int n = 0; n < 32; ++n) {
    tcInTask[n] = TCTasks[n] == 0;
    tcInZone[n] = TCZones[n] == 0;
  }
  for (int t = 0; t < 2; ++t) {
    const TRepair* rec = GetRepair(t);
    for (const auto& h : rec->HeaterList) {
      const int z = h->Number;
      if (z < 1 || z > 6) continue;
      zoneRight[z - 1] = ZoneTasks[z - 1] == t + 1;
      const RECT r = HeaterRect(h.get());
      for (const auto& tc : rec->TCList) {
        const int m = tc->Number;
        if (m < 1 || m > 32 || !PtInRect(&r, TCPoint(tc.get()))) continue;
        tcInZone[m - 1] = TCZones[m - 1] == z;
      }
    }
    for (const auto& tc : rec->TCList) {
      const int m = tc->Number;
      if (m >= 1 && m <= 32) tcInTask[m - 1] = TCTasks[m - 1] == t + 1;
    }
  }
  return std::all_of(std::begin(zoneRight), std::end(zoneRight), [](bool b) { return b; }) &&
         std::all_of(std::begin(tcInTask), std::end(tcInTask), [](bool b) { return b; }) &&
         std::all_of(std::begin(tcInZone), std::end(tcInZone), [](bool b) { return b; });
}

// ---- Map file ---------------------------------------------------------------------------------------
//
// Header of 46 bytes (map width and height, shape, symmetric flag, angle, outline width,
// height, corner width and height), the zones (number, left, top, right, bottom: 36 bytes
// each) ended by a 0x00 byte, the thermocouples (number, acceptance flag, x, y: 21 bytes
// each) ended by a 0x00 byte. Integers are 32-bit and doubles IEEE 754, all little-endian.

namespace {

class MapWriter {
 public:
  explicit MapWriter(std::FILE* f) : f_(f) {}
  void Byte(uint8_t v) { ok_ = ok_ && std::fputc(v, f_) != EOF; }
  void Int(int32_t v) { Bytes(static_cast<uint32_t>(v), 4); }
  void Double(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Bytes(bits, 8);
  }
  bool Ok() const { return ok_; }

 private:
  void Bytes(uint64_t v, int n) {
    unsigned char b[8];
    for (int i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    ok_ = ok_ && std::fwrite(b, 1, static_cast<size_t>(n), f_) == static_cast<size_t>(n);
  }
  std::FILE* f_;
  bool ok_ = true;
};

// Each read is false when the file ends before the value is whole.
class MapReader {
 public:
  explicit MapReader(std::FILE* f) : f_(f) {}
  bool Byte(uint8_t& v) {
    const int c = std::fgetc(f_);
    if (c == EOF) return false;
    v = static_cast<uint8_t>(c);
    return true;
  }
  // Whether another record follows: the byte where it would begin is not 0x00 (a 0x00 is
  // passed over, any other byte left to the record).
  bool More(bool& more) {
    const int c = std::fgetc(f_);
    if (c == EOF) return false;
    more = c != 0;
    if (more) std::ungetc(c, f_);
    return true;
  }
  bool Int(int32_t& v) {
    uint64_t u;
    if (!Bytes(u, 4)) return false;
    v = static_cast<int32_t>(static_cast<uint32_t>(u));
    return true;
  }
  bool Double(double& v) {
    uint64_t u;
    if (!Bytes(u, 8)) return false;
    std::memcpy(&v, &u, sizeof v);
    return true;
  }

 private:
  bool Bytes(uint64_t& v, int n) {
    unsigned char b[8];
    if (std::fread(b, 1, static_cast<size_t>(n), f_) != static_cast<size_t>(n)) return false;
    v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[i];
    return true;
  }
  std::FILE* f_;
};

// A stored value limited to 0 .. Max; not-a-number counts as 0.
double Limit(double v, double Max) { return v >= 0 ? std::min(v, Max) : 0.0; }
// The magnitude of the remainder of v by m.
int32_t Remainder(int32_t v, int32_t m) { return std::abs(v % m); }
// |n - 1| mod m + 1: 1 to m for any stored number.
int MapNumber(int32_t n, int m) { return static_cast<int>(std::llabs(static_cast<long long>(n) - 1) % m) + 1; }

}  // namespace

// A write that fails (a full disk, a device gone) makes the result false, so a map that
// was not saved whole is not reported as saved.
bool TDXAlpha::SaveMap(const AnsiString& FileName, int iTaskNo) {
  const TRepair* rec = GetRepair(iTaskNo == -1 ? mTaskNo : iTaskNo);
  std::FILE* f = win32::OpenAnsiFile(FileName.c_str(), win32::FileMode::Write);
  if (!f) return false;
  MapWriter w(f);
  w.Int(rec->MapWidth);
  w.Int(rec->MapHeight);
  w.Byte(rec->RepShape);
  w.Byte(rec->RepSymmetric ? 1 : 0);
  w.Int(rec->RepAngle);
  w.Double(rec->RepWidth);
  w.Double(rec->RepHeight);
  w.Double(rec->RepHorz);
  w.Double(rec->RepVert);
  for (const auto& h : rec->HeaterList) {
    w.Int(h->Number);
    w.Double(h->Left);
    w.Double(h->Top);
    w.Double(h->Right);
    w.Double(h->Bottom);
  }
  w.Byte(0);
  for (const auto& tc : rec->TCList) {
    w.Int(tc->Number);
    w.Byte(tc->Accept ? 1 : 0);
    w.Double(tc->X);
    w.Double(tc->Y);
  }
  w.Byte(0);
  const bool closed = std::fclose(f) == 0;
  return w.Ok() && closed;
}

// A file that ends early leaves the task cleared, with the header values read so far (a
// field the file ends inside keeps the value it had) and the items read whole, in the
// file's map size; nothing more happens.
bool TDXAlpha::LoadMap(const AnsiString& FileName, int iTaskNo) {
  const int task = iTaskNo == -1 ? mTaskNo : iTaskNo;
  TRepair* rec = GetRepair(task);
  win32::UniqueFile file(win32::OpenAnsiFile(FileName.c_str(), win32::FileMode::Read));
  if (!file) return false;
  Clear(task);
  MapReader in(file.get());

  int32_t i32;
  uint8_t u8;
  double d;
  if (!in.Int(i32)) return false;
  rec->MapWidth = Remainder(i32, 1280);
  if (!in.Int(i32)) return false;
  rec->MapHeight = Remainder(i32, 1024);
  if (!in.Byte(u8)) return false;
  rec->RepShape = static_cast<szShape>(u8 & 1);
  if (!in.Byte(u8)) return false;
  rec->RepSymmetric = (u8 & 1) != 0;
  if (!in.Int(i32)) return false;
  rec->RepAngle = Remainder(i32, 91);
  if (!in.Double(d)) return false;
  rec->RepWidth = Limit(d, 1280.0);
  if (!in.Double(d)) return false;
  rec->RepHeight = Limit(d, 1024.0);
  if (!in.Double(d)) return false;
  rec->RepHorz = Limit(d, 1280.0);
  if (!in.Double(d)) return false;
  rec->RepVert = Limit(d, 1024.0);
  const double mapW = rec->MapWidth, mapH = rec->MapHeight;

  bool dropped = false;
  bool more = true;
  while (in.More(more) && more) {
    double c[4];
    if (!in.Int(i32)) return false;
    for (double& v : c)
      if (!in.Double(v)) return false;
    THtrPad* h = NewHeater(MapNumber(i32, 6), task);
    if (!h) {
      dropped = true;
      continue;
    }
    h->IsNew = false;
    h->Left = Limit(c[0], mapW);
    h->Top = Limit(c[1], mapH);
    h->Right = Limit(c[2], mapW);
    h->Bottom = Limit(c[3], mapH);
  }
  if (more) return false;  // the file ended where the list's 0x00 should be
  more = true;
  while (in.More(more) && more) {
    double x, y;
    if (!in.Int(i32) || !in.Byte(u8) || !in.Double(x) || !in.Double(y)) return false;
    TTC* tc = NewTC(MapNumber(i32, 32), task);
    if (!tc) {
      dropped = true;
      continue;
    }
    tc->Accept = (u8 & 1) != 0;
    tc->IsNew = false;
    tc->X = Limit(x, mapW);
    tc->Y = Limit(y, mapH);
  }
  if (more) return false;
  file.reset();

  ResizeMap(task, SIZE{mMapWidth, mMapHeight});
  if (task == mTaskNo) InvalidateMap(nullptr);
  RedrawBuffers(true);
  if (dropped)
    Application->MessageBox("Some Items in the Loaded Repair Map were already assigned to the other Task and have been removed",
                            "Load Map", MB_OK | MB_ICONEXCLAMATION);
  if (OnLoadMap) OnLoadMap(this);
  return true;
}

// ---- Mouse editing ------------------------------------------------------------------------------

namespace {

// The cursor over a zone's edge (iCorner 0) or the corner that begins at it (iCorner 1).
constexpr TCursor kEdgeCursors[4][2] = {
    {crSizeWE, crSizeNWSE}, {crSizeNS, crSizeNESW}, {crSizeWE, crSizeNWSE}, {crSizeNS, crSizeNESW}};
// The least width and height of a zone being sized.
constexpr int kMinZone = 25;

// Shifts R back inside Map: first so that its right edge is not beyond the map's (else its
// left edge not below 0), then the same with bottom and top.
void PushInside(RECT& R, const RECT& Map) {
  if (R.right > Map.right) OffsetRect(&R, Map.right - R.right, 0);
  else if (R.left < 0) OffsetRect(&R, -R.left, 0);
  if (R.bottom > Map.bottom) OffsetRect(&R, 0, Map.bottom - R.bottom);
  else if (R.top < 0) OffsetRect(&R, 0, -R.top);
}

void Store(THtrPad* Heater, const RECT& R) {
  Heater->Left = R.left;
  Heater->Top = R.top;
  Heater->Right = R.right;
  Heater->Bottom = R.bottom;
}

// The button of a number among a panel's children: child (number - 1) mod count.
TControl* NumberButton(TWinControl* Panel, int Number, int Count) {
  return Panel->Controls(((Number - 1) % Count + Count) % Count);
}

}  // namespace

void TDXAlpha::CheckLoc(int X, int Y) {
  mCurSel = TMapSelection();
  const TRepair* rec = GetRepair(mTaskNo);
  TMapSelection sel;
  bool found = false;
  for (const auto& tc : rec->TCList)
    if ((found = HitTestTC(tc.get(), X, Y, mTCRadius, sel))) break;
  if (!found)
    for (const auto& h : rec->HeaterList)
      if ((found = HitTestHeater(h.get(), X, Y, sel) == 2)) break;
  if (!found && !rec->HeaterList.empty()) {
    found = HitTestHeater(rec->HeaterList.back().get(), X, Y, sel) != 0;
    for (auto it = rec->HeaterList.begin(); !found && it != rec->HeaterList.end(); ++it)
      found = HitTestHeater(it->get(), X, Y, sel) != 0;
  }
  if (found) mCurSel = sel;
  if (mCurSel == mPrevSel) return;
  TCursor cursor = mDefCursor;
  if (mCurSel.pHeater && mCurSel.iEdge >= 0) cursor = kEdgeCursors[mCurSel.iEdge & 3][mCurSel.iCorner ? 1 : 0];
  else if (mCurSel.pHeater || mCurSel.pTC) cursor = crSizeAll;
  SetCursor(cursor);
  mPrevSel = mCurSel;
}

// A new item of the current task numbered -1, to be placed. An item of that kind still
// numbered -1 (its release never reached the control) stands in the way of that number:
// that leftover is freed first.
template <class T>
T* TDXAlpha::NewPlaced(std::vector<std::unique_ptr<T>> TRepair::*List, T* (TDXAlpha::*Make)(int, int),
                       void (TDXAlpha::*Remove)(T*, int)) {
  T* made = (this->*Make)(-1, mTaskNo);
  for (int t = 0; !made && t < 2; ++t)
    for (const auto& old : GetRepair(t)->*List)
      if (old->Number == -1) {
        (this->*Remove)(old.get(), t);
        made = (this->*Make)(-1, mTaskNo);
        break;
      }
  return made;
}

void TDXAlpha::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (mRunStatus == ssMapEdit) {
    mLastPt = TPoint(X, Y);
    CheckLoc(X, Y);
    switch (mEditState) {
      case esPlaceHeater: {
        mAnchor = TPoint(X, Y);
        THtrPad* h = NewPlaced(&TRepair::HeaterList, &TDXAlpha::NewHeater, &TDXAlpha::RemoveHeater);
        if (!h) break;
        mCurSel = TMapSelection{h, nullptr, 0, 1};
        Store(h, RECT{X, Y, X, Y});
        mEditState = esSizeHeater;
        Screen->Cursor = crNone;
        break;
      }
      case esPlaceTC: {
        TTC* tc = NewPlaced(&TRepair::TCList, &TDXAlpha::NewTC, &TDXAlpha::RemoveTC);
        if (!tc) break;
        mCurSel.pTC = tc;
        tc->X = X;
        tc->Y = Y;
        mEditState = esMoveTC;
        Screen->Cursor = crNone;
        break;
      }
      case esIdle:
        if (Button == mbLeft) {
          if (mCurSel.pHeater && mCurSel.iEdge >= 0) {
            // The opposite side or corner stays where it is.
            const int d = (mCurSel.iEdge + 2) % 4;
            const TRect r = HeaterRect(mCurSel.pHeater);
            mAnchor = TPoint(d % 3 == 0 ? r.Left : r.Right, d < 2 ? r.Top : r.Bottom);
            mEditState = esSizeHeater;
          } else if (mCurSel.pHeater) {
            mEditState = esMoveHeater;
          } else if (mCurSel.pTC) {
            mEditState = esMoveTC;
          } else {
            break;
          }
          Screen->Cursor = crNone;
        } else if (Button == mbRight && !Shift.Contains(ssLeft)) {
          // The menus exist once the control has been loaded; without them a right press
          // does nothing.
          POINT at{X, Y};
          ::ClientToScreen(Handle(), &at);
          if (mCurSel.pTC && mTCMenu) {
            mTCMenu->Items->GetItem(1)->SetChecked(mCurSel.pTC->Accept);
            mTCMenu->Popup(at.x, at.y);
          } else if (mCurSel.pHeater && mZoneMenu) {
            mZoneMenu->Popup(at.x, at.y);
          }
        }
        break;
      default:
        break;
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TDXAlpha::MouseMove(TShiftState Shift, int X, int Y) {
  if (mRunStatus != ssMapEdit) {
    TCustomControl::MouseMove(Shift, X, Y);
    return;
  }
  const RECT map = GetRect();
  TPoint p(std::max(0, std::min(X, mMapWidth)), std::max(0, std::min(Y, mMapHeight)));
  switch (mEditState) {
    case esIdle:
      CheckLoc(p.x, p.y);
      break;
    case esMoveHeater: {
      if (!mCurSel.pHeater) break;
      const RECT c = HeaterRect(mCurSel.pHeater);
      RECT f = c;
      OffsetRect(&f, p.x - mLastPt.x, p.y - mLastPt.y);
      PushInside(f, map);
      if (EqualRect(&f, &c)) break;
      Store(mCurSel.pHeater, f);
      RECT u;
      UnionRect(&u, &c, &f);
      InvalidateMap(&u);
      mLastPt = p;
      break;
    }
    case esMoveTC: {
      if (!mCurSel.pTC) break;
      const RECT b1 = TCLabelRect(mCurSel.pTC);
      mCurSel.pTC->X = p.x;
      mCurSel.pTC->Y = p.y;
      const RECT b2 = TCLabelRect(mCurSel.pTC);
      RECT u;
      UnionRect(&u, &b1, &b2);
      InvalidateMap(&u);
      break;
    }
    case esSizeHeater: {
      if (!mCurSel.pHeater) break;
      const RECT c = HeaterRect(mCurSel.pHeater);
      const TPoint a = mAnchor;
      // At least 25 pixels from the anchor, on the pointer's side.
      TPoint q = p;
      if (std::abs(a.x - q.x) < kMinZone) q.x = q.x < a.x ? a.x - kMinZone : a.x + kMinZone;
      if (std::abs(a.y - q.y) < kMinZone) q.y = q.y < a.y ? a.y - kMinZone : a.y + kMinZone;
      RECT f;
      if (mCurSel.iEdge >= 0 && mCurSel.iCorner == 1)
        f = RECT{std::min(a.x, q.x), std::min(a.y, q.y), std::max(a.x, q.x), std::max(a.y, q.y)};
      else if (mCurSel.iEdge % 2 == 1)
        f = RECT{c.left, std::min(a.y, q.y), c.right, std::max(a.y, q.y)};
      else
        f = RECT{std::min(a.x, q.x), c.top, std::max(a.x, q.x), c.bottom};
      RECT inside;
      if (!IntersectRect(&inside, &f, &map) || !EqualRect(&inside, &f)) break;
      Store(mCurSel.pHeater, f);
      RECT u;
      UnionRect(&u, &c, &f);
      InvalidateMap(&u);
      break;
    }
    default:
      break;
  }
  TCustomControl::MouseMove(Shift, p.x, p.y);
}

void TDXAlpha::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (mRunStatus == ssMapEdit) {
    if (mEditState == esMoveTC && mCurSel.pTC && mCurSel.pTC->IsNew) {
      NumberNewTC(mCurSel.pTC);
    } else if (mEditState == esSizeHeater && mCurSel.pHeater) {
      // At least 25 by 25, and inside the map.
      RECT q = HeaterRect(mCurSel.pHeater);
      if (q.right - q.left < kMinZone) q.right = q.left + kMinZone;
      if (q.bottom - q.top < kMinZone) q.bottom = q.top + kMinZone;
      PushInside(q, GetRect());
      Store(mCurSel.pHeater, q);
      InvalidateMap(&q);
      if (mCurSel.pHeater->IsNew) NumberNewHeater(mCurSel.pHeater, q);
    }
  }
  mEditState = esIdle;
  Screen->Cursor = crDefault;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

// The host's timers keep running in a number dialog's message loop, and one that clears
// the task, loads a map or removes records frees the item being numbered. After the dialog
// the item is touched only if a task still holds it, still unnumbered with the number it
// had (its address alone could be a record made since, in the memory the item had);
// otherwise the map stays as the host left it.
template <class T>
bool TDXAlpha::StillNumbering(std::vector<std::unique_ptr<T>> TRepair::*List, const T* Item, int Number) const {
  for (const TRepair* rec : mRepair)
    for (const auto& p : rec->*List)
      if (p.get() == Item) return p->IsNew && p->Number == Number;
  return false;
}

// The dialog offers the numbers no numbered thermocouple of either task has. The item is
// taken out of whichever task holds it now, should the task have changed meanwhile.
void TDXAlpha::NumberNewTC(TTC* TC) {
  auto dlg = std::make_unique<TabTCDlg>(Application);
  for (TRepair* rec : mRepair)
    for (const auto& tc : rec->TCList)
      if (!tc->IsNew) NumberButton(dlg->pTCs, tc->Number, 32)->SetEnabled(false);
  const RECT b = TCLabelRect(TC);
  const int number = TC->Number;
  const bool ok = dlg->ShowModal() == mrOk;
  if (StillNumbering(&TRepair::TCList, TC, number)) {
    if (ok) {
      TC->Number = dlg->iTCNo;
      TC->IsNew = false;
      TC->Accept = dlg->cbAccept->GetChecked();
    } else {
      RemoveTC(TC, 0);
      RemoveTC(TC, 1);
      ClearSelection();
    }
  }
  InvalidateMap(&b);
}

void TDXAlpha::NumberNewHeater(THtrPad* Heater, const RECT& Area) {
  auto dlg = std::make_unique<TabZoneDlg>(Application);
  for (TRepair* rec : mRepair)
    for (const auto& h : rec->HeaterList)
      if (!h->IsNew) NumberButton(dlg->pZones, h->Number, 6)->SetEnabled(false);
  const int number = Heater->Number;
  const bool ok = dlg->ShowModal() == mrOk;
  if (StillNumbering(&TRepair::HeaterList, Heater, number)) {
    if (ok) {
      Heater->Number = dlg->iZoneNo;
      Heater->IsNew = false;
    } else {
      RemoveHeater(Heater, 0);
      RemoveHeater(Heater, 1);
      ClearSelection();
    }
  }
  InvalidateMap(&Area);
}

// ---- Pop-up menus -------------------------------------------------------------------------------

bool TDXAlpha::InitMenus() {
  mTCMenu = new TPopupMenu(this);
  mZoneMenu = new TPopupMenu(this);
  if (!mTCMenu || !mZoneMenu) return false;
  auto item = [](TPopupMenu* menu, const char* caption, TNotifyEvent click) {
    auto* mi = new TMenuItem(menu);
    mi->SetCaption(caption);
    mi->OnClick = std::move(click);
    menu->Items->Add(mi);
  };
  item(mTCMenu, "Remove Thermocouple", MakeEvent(this, &TDXAlpha::muRemoveTCClick));
  item(mTCMenu, "Acceptance TC", MakeEvent(this, &TDXAlpha::muTCAcceptClick));
  item(mZoneMenu, "Remove Zone", MakeEvent(this, &TDXAlpha::muRemoveZoneClick));
  return true;
}

// After a removal through a menu nothing is selected, the whole map repaints and the host
// hears of the change.
void TDXAlpha::MenuRemoved() {
  ClearSelection();
  InvalidateMap(nullptr);
  RepairChanged();
}

void TDXAlpha::muRemoveTCClick(TObject* Sender) {
  DXALPHA_ASSERT(NULL!=mCurSel.pTC);
  RemoveTC(mCurSel.pTC, mTaskNo);
  MenuRemoved();
}

void TDXAlpha::muRemoveZoneClick(TObject* Sender) {
  DXALPHA_ASSERT(NULL!=mCurSel.pHeater);
  RemoveHeater(mCurSel.pHeater, mTaskNo);
  MenuRemoved();
}

void TDXAlpha::muTCAcceptClick(TObject* Sender) {
  DXALPHA_ASSERT(NULL!=mCurSel.pTC);
  mCurSel.pTC->Accept = !mCurSel.pTC->Accept;
  RepairChanged();
}

namespace Dxalpha {
void Register() { RegisterComponents("Tessary", {TDXAlpha::StaticClass()}); }
}  // namespace Dxalpha
