// The screen object of the class library: here only the cursor shown over every window.
#pragma once
#include <cstdint>
#include <functional>

// Cursor identifiers with the class library's values.
typedef int16_t TCursor;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSize = -22;

class TScreen {
 public:
  TScreen() = default;
  TScreen(const TScreen&) = delete;
  TScreen& operator=(const TScreen&) = delete;

  // The cursor shown over all windows of the program; crDefault lets each control show its own.
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  // How often the cursor has been set. A modal window shows the default pointer while it is
  // up and gives the cursor it found back afterwards only when nothing set one meanwhile.
  unsigned CursorSets() const { return FCursorSets; }

  // `Screen->Cursor = crHourGlass;` and `TCursor c = Screen->Cursor;`
  class TCursorProperty {
   public:
    explicit TCursorProperty(TScreen* Owner) : FOwner(Owner) {}
    TCursorProperty(const TCursorProperty&) = delete;
    operator TCursor() const { return FOwner->GetCursor(); }
    TCursorProperty& operator=(TCursor Value) {
      FOwner->SetCursor(Value);
      return *this;
    }
    TCursorProperty& operator=(const TCursorProperty& Other) { return *this = TCursor(Other); }

   private:
    TScreen* FOwner;
  } Cursor{this};

 private:
  TCursor FCursor = crDefault;
  unsigned FCursorSets = 0;
};

// The one screen object.
extern TScreen* Screen;

// Replaces the function that shows a newly set screen cursor (the controls layer installs one
// that sets the desktop's override cursor); an empty function just stores the value.
void SetScreenCursorHook(std::function<void(TCursor)> Hook);
