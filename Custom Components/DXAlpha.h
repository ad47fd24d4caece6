// DXAlpha: the repair-map editor control. It shows the outline of a repair area and, for each
// of two tasks, its heater zones (rectangles numbered 1 to 6) and thermocouples (points
// numbered 1 to 32), draws them through three off-screen buffers, and keeps every coordinate
// in map pixels of a 4:3 map box at the top-left corner of its client area.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Controls.hpp"
#include "Graphics.hpp"
#include "Menus.hpp"

// Run status: what the control shows and whether it edits.
enum szRunSS : uint8_t {
  ssRepair,   // the repair outline only
  ssMapEdit,  // zones and thermocouples, edited with the mouse
  ssRunning   // as ssMapEdit with live values and status colours; no editing
};
// Shape of the repair outline.
enum szShape : uint8_t { rsEllipse, rsRoundRect };
// Unit of shown temperatures (values are always held in degrees Celsius).
enum eTempUnits : uint8_t { tMetric, tImperial };
// Mouse editing state.
enum szEditState : uint8_t { esIdle, esPlaceHeater, esPlaceTC, esMoveHeater, esMoveTC, esSizeHeater };

// One heater zone; coordinates in map pixels.
struct THtrPad {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Number = 0;      // 1 to 6; -1 while being drawn
  double Temp = 0.0;   // last live temperature, degrees C
  bool IsNew = true;   // until its number is confirmed or it is loaded from a file
};

// One thermocouple; position in map pixels.
struct TTC {
  double X = 0, Y = 0;
  int Number = 0;         // 1 to 32; -1 while being placed
  int Status = 0;         // live state code 0 to 127
  bool Lead = false;      // the lead thermocouple (blue dot)
  bool Control = false;   // a control thermocouple of a zone (red dot)
  bool Accept = true;     // acceptance thermocouple
  bool IsNew = true;
  bool Flashing = false;  // the label flashes
  double Temp = 0.0;      // last live temperature, degrees C
};

// What a hit test found: a zone (with the edge or corner near the point) or a thermocouple.
// All zero: nothing.
struct TMapSelection {
  THtrPad* pHeater = nullptr;
  TTC* pTC = nullptr;
  int iEdge = 0;    // -1 inside, 0 left, 1 top, 2 right, 3 bottom (for a thermocouple -1)
  int iCorner = 0;  // 1: the corner that begins at iEdge (for a thermocouple -1)
  bool operator==(const TMapSelection&) const = default;
};

class TDXAlpha : public TCustomControl {
  CLASS_INFO(TDXAlpha, TCustomControl)

 public:
  // The repair outline, zones and thermocouples of one task.
  class TRepair {
   public:
    szShape RepShape = rsEllipse;
    bool RepSymmetric = true;
    int RepAngle = 0;         // degrees, 0 to 90
    double RepWidth = 100.0;  // map pixels
    double RepHeight = 100.0;
    double RepVert = 0.0;     // corner ellipse of rsRoundRect
    double RepHorz = 0.0;
    int MapWidth = 0;         // map size the coordinates refer to; 0: none yet
    int MapHeight = 0;
    // In insertion order (paint, hit-test and file order); the lists own their records.
    std::vector<std::unique_ptr<THtrPad>> HeaterList;
    std::vector<std::unique_ptr<TTC>> TCList;
  };

  explicit TDXAlpha(TComponent* AOwner);
  ~TDXAlpha() override;

  // ---- Fields (read them directly; write the published ones through their setters) ----
  TColor Heater1Color;  // tint of task 0's zones
  TColor Heater2Color;  // tint of task 1's zones
  TColor RepairColor;   // fill of the repair outline
  TColor TCColor;       // fill of an ordinary thermocouple dot

 protected:
  HDC mBufferDC[3];          // 0 background, 1 heater layer, 2 composed frame
  HBITMAP mBufferBitmap[3];  // selected into mBufferDC for the slot's whole life
  TMapSelection mCurSel;     // the item under the pointer or being edited
  TMapSelection mPrevSel;    // result of the previous hover test
  TRepair* mRepair[2];       // task 0 and task 1; owned
  szEditState mEditState;

 public:
  eTempUnits TempUnits;

 protected:
  szRunSS mRunStatus;
  TPoint mAnchor;  // fixed point while a zone is sized
  TPoint mLastPt;  // last press or drag point

 public:
  TFont* TempFont;  // font of temperature texts; owned

 protected:
  TCursor mDefCursor;  // the control's Cursor at construction
  bool mReady;         // set by Loaded outside the designer: buffers and rescaling work
  bool mFlashPhase;
  int mTaskNo;
  int mLabelHeight;  // one label line in Font, measured when the buffers are redrawn
  int mTempHeight;   // one temperature line in TempFont, likewise
  int mMapWidth;
  int mMapHeight;
  int mTCRadius;
  TPopupMenu* mTCMenu;
  TPopupMenu* mZoneMenu;

 public:
  TNotifyEvent OnChangeRepair;  // the outline or a colour changed (not fired by mouse edits)
  TNotifyEvent OnLoadMap;       // a map file was loaded

  // ---- Records, tasks and hit tests ----
  // The record of task 0 or 1; any other index fails the control's assertion.
  TRepair* GetRepair(int iTaskNo) const;
  // The map box (0, 0, map width, map height).
  TRect GetRect() const;
  // A new zone / thermocouple with this number at the end of the task's list (null, and
  // nothing made, when either task already has one with that number). The caller sets its
  // coordinates.
  THtrPad* NewHeater(int iNumber, int iTaskNo);
  TTC* NewTC(int iNumber, int iTaskNo);
  // Arm the placement of a new zone / thermocouple by the next press.
  void DesignNewHeater();
  void DesignNewTC();
  // Free every zone / thermocouple of the task (no repaint, no event).
  void DeleteHeaters(int iTaskNo);
  void DeleteTCs(int iTaskNo);
  // Both deletions; for the current task the selection is reset and the control repainted.
  void Clear(int iTaskNo);
  // Copies of a task's lists (-1: the current task); the records stay the control's.
  std::vector<THtrPad*> Heaters(int iTaskNo) const;
  std::vector<TTC*> TCs(int iTaskNo) const;
  // Chooses the current task: n modulo 2, sign ignored.
  void SetTaskNo(int n);
  int GetTaskNo() const { return mTaskNo; }

  // Integer geometry of records: coordinates truncated toward zero.
  TRect HeaterRect(const THtrPad* Heater) const;
  TPoint TCPoint(const TTC* TC) const;
  // 0 outside the zone, 1 inside away from its edges, 2 near an edge or corner.
  int HitTestHeater(THtrPad* Heater, int x, int y, TMapSelection& Sel) const;
  bool HitTestTC(TTC* TC, int x, int y, int radius, TMapSelection& Sel) const;
  // The area a thermocouple's dot, label and temperature cover.
  TRect TCLabelRect(const TTC* TC) const;

  // ---- Geometry and properties ----
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  // Rescales a task's coordinates and outline to a new map size.
  void ResizeMap(int iTaskNo, SIZE Size);
  // Sets both sides of the current outline as given.
  void SetRepairBounds(double Width, double Height);
  // Repaints by run status, then fires OnChangeRepair.
  void RepairChanged();

  int GetRepWidth() const;
  int GetRepHeight() const;
  int GetRepHorz() const;
  int GetRepVert() const;
  int GetRepAng() const;
  szShape GetRepShape() const;
  bool GetSymmetric() const;
  void SetRepWidth(int a);
  void SetRepHeight(int a);
  void SetRepHorz(int a);
  void SetRepVert(int a);
  // |a| mod 91.
  void SetRepAng(int a);
  void SetRepShape(szShape s);
  // Squares the outline on every change of the flag, at most as large as the map box.
  void SetSymmetric(bool b);

  TColor GetColor() const { return Color; }
  void SetColor(TColor Value);
  void SetHtr1Color(TColor Value);
  void SetHtr2Color(TColor Value);
  void SetRepColor(TColor Value);
  void SetTCColor(TColor Value);
  TFont* GetFont() const { return Font; }
  void SetFont(TFont* Value);
  void SetTempFont(TFont* Value);
  void SetUnits(eTempUnits Value);
  void SetRunStatus(szRunSS Value);
  szRunSS GetRunStatus() const { return mRunStatus; }

  // ---- Painting ----
  // Draws the current task's map into Bitmap at the largest 4:3 size within Width by
  // Height, on white. False (and nothing changed) before Loaded or for a size too small to
  // hold a map.
  bool CopyToBitmap(TBitmap* Bitmap, int Width, int Height);

  // ---- Live values (current task; entry i belongs to number i + 1) ----
  // Zone temperatures (6, degrees C); repaints the zones.
  void UpdateZones(const double* Temps);
  // Thermocouple temperatures (32, degrees C), states (32: bits 0-6 the status, bit 7 the
  // flashing label), the control thermocouples (6 numbers, 0 or less for none) and the
  // lead one; repaints the label boxes.
  void UpdateTCs(const double* Temps, const int* Info, const int* ControlTCs, int LeadTC);
  // The flash phase of flashing labels; repaints them.
  void SetFlash(bool Phase);

  // ---- Checks against the host's data table (both tasks) ----
  // Zone tasks (6) and thermocouple tasks (32): 0 not in the table, 1 task 0, 2 task 1.
  // Asks, record by record, to remove what the table lacks or places in the other task.
  void CheckTCZoneLocations(const int* ZoneTasks, const int* TCTasks);
  // True when the map matches the table completely, thermocouple zones (32: the zone
  // number a thermocouple lies in, 0 none) included. Asks nothing, changes nothing.
  bool CheckTCZoneConfig(const int* ZoneTasks, const int* TCTasks, const int* TCZones) const;

  // ---- Map file (task 0, 1 or -1 for the current one) ----
  // True when the whole file was written.
  bool SaveMap(const AnsiString& FileName, int iTaskNo);
  // Replaces the task with the file's map, scaled to the map box; true when the whole file
  // was read.
  bool LoadMap(const AnsiString& FileName, int iTaskNo);

  // ---- Mouse editing (ssMapEdit only; the inherited handlers run after the control's own
  // work, so the host's events follow) ----
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

  // Buffers and menus, then ready (not in the designer).
  void Loaded() override;
  // Paint goes to PaintScreen; the background is never erased.
  void WndProc(TMessage& Message) override;

 protected:
  // A colour taken from the parent redraws the pictures (no OnChangeRepair).
  void ParentColorChanged() override;
  bool CreateBuffers(SIZE Size);
  void DeleteBuffers();
  void ResizeBuffers(SIZE Size);
  // The control colour (white without useColor) and the current task's outline, rotated.
  void DrawBackground(HDC DC, const RECT& R, bool useColor);
  // The rotation by Angle degrees about the centre of R (identity for 0).
  void RotateBuffer(HDC DC, int Angle, const RECT& R);
  // Background and heater layer afresh, the two line heights measured; with useColor the
  // whole control is invalidated.
  void RedrawBuffers(bool useColor);
  // Composes the map into DC by run status.
  void Render(HDC DC, const RECT& R);
  void PaintScreen();

  // The hover test at a map point: the thermocouple box, then a zone's edge band, then the
  // last zone or else the first that holds the point. Sets the cursor when the result
  // differs from the previous one.
  void CheckLoc(int X, int Y);
  // The new item's number from its dialog at the release; removed on any other answer.
  void NumberNewTC(TTC* TC);
  void NumberNewHeater(THtrPad* Heater, const RECT& Area);

  bool InitMenus();
  void muRemoveTCClick(TObject* Sender);
  void muRemoveZoneClick(TObject* Sender);
  void muTCAcceptClick(TObject* Sender);
  void MenuRemoved();
  // Nothing selected, nothing under the pointer.
  void ClearSelection();

  // Requests a repaint of R (null: the whole control) without erasing; nothing while the
  // control has no window.
  void InvalidateMap(const RECT* R);
  // Removes a record from a task's list and frees it; a selection that names it is cleared
  // (and a drag of it ends).
  void RemoveHeater(THtrPad* Heater, int iTaskNo);
  void RemoveTC(TTC* TC, int iTaskNo);
  // The temperature text of a zone or thermocouple in TempUnits.
  AnsiString TempText(double Celsius, bool Thermocouple) const;

 private:
  void ChangeColor(TColor& Field, TColor Value);
  template <class T>
  void ChangeRepair(T TRepair::*Field, T Value);
  template <class T>
  T* NewItem(std::vector<std::unique_ptr<T>> TRepair::*List, int iNumber, int iTaskNo);
  // Whether a task still holds Item, not yet numbered, with the number it had.
  template <class T>
  bool StillNumbering(std::vector<std::unique_ptr<T>> TRepair::*List, const T* Item, int Number) const;
  template <class T>
  T* NewPlaced(std::vector<std::unique_ptr<T>> TRepair::*List, T* (TDXAlpha::*Make)(int, int),
               void (TDXAlpha::*Remove)(T*, int));
  template <class T>
  void CheckLocations(int Task, std::vector<std::unique_ptr<T>>& List, const int* Tasks, int Count, const char* Title,
                      const char* Noun, const char* Caption, void (TDXAlpha::*Remove)(T*, int));
};

namespace Dxalpha {
// Puts TDXAlpha on the palette page "Tessary".
void Register();
}  // namespace Dxalpha
