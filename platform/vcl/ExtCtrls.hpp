// ExtCtrls: panels, timers and pictures.
//
// TPanel      a container with a caption and raised or lowered bevels, painted through
//             its Canvas.
// TTimer      calls OnTimer every Interval milliseconds from the message loop (also from
//             the nested loops of modal boxes and dialogs).
// TImage      shows a TPicture: as it is, centred, stretched or scaled to fit.
// TPicture    holds one graphic (a JPEG picture or a bitmap); Data is its stored form.
// TJPEGImage  a JPEG picture decoded with libjpeg.
#pragma once
#include <memory>
#include <string>

#include "Classes.hpp"
#include "Controls.hpp"
#include "Graphics.hpp"
#include "StdCtrls.hpp"

// ---- TPanel ----------------------------------------------------------------------------------
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
typedef int TBevelWidth;
typedef int TBorderWidth;

class TCustomPanel : public TCustomControl {
  CLASS_INFO(TCustomPanel, TCustomControl)

 public:
  explicit TCustomPanel(TComponent* AOwner);

  void SetText(const AnsiString& Value) override;
  TBevelCut GetBevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut GetBevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  TBevelWidth GetBevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(TBevelWidth Value);
  TBorderWidth GetBorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(TBorderWidth Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  // Where the caption stands across the panel (always centred vertically).
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool GetFullRepaint() const { return FFullRepaint; }
  void SetFullRepaint(bool Value) { FFullRepaint = Value; }

  // Aligned children go inside the border, the bevels and the border width.
  void AlignControls(TControl* AControl, TRect& Rect) override;

 protected:
  void Paint() override;
  // The width of the frame around the client area.
  int FrameWidth() const;

  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  TBevelWidth FBevelWidth = 1;
  TBorderWidth FBorderWidth = 0;
  TBorderStyle FBorderStyle = bsNone;
  TAlignment FAlignment = taCenter;
  bool FFullRepaint = true;
};

class TPanel : public TCustomPanel {
  CLASS_INFO(TPanel, TCustomPanel)

 public:
  explicit TPanel(TComponent* AOwner);
};

// Draws a 3-D frame of Width pixels just inside Rect (top-left in TopColor, bottom-right
// in BottomColor) and shrinks Rect by it, as the class library's Frame3D does.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);

// ---- TTimer ----------------------------------------------------------------------------------
class TTimer : public TComponent {
  CLASS_INFO(TTimer, TComponent)

 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  // The timer runs while Enabled, Interval > 0 and OnTimer is set (never at design time).
  // Changing any of them starts the interval afresh.
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  unsigned GetInterval() const { return FInterval; }
  void SetInterval(unsigned Value);
  TNotifyEvent GetOnTimer() const { return FOnTimer; }
  void SetOnTimer(const TNotifyEvent& Value);
  // Whether the timer is running now.
  bool Running() const;

  void Loaded() override;

 protected:
  // One tick: OnTimer.
  virtual void Timer();

 private:
  void UpdateTimer();
  struct Backend;
  std::unique_ptr<Backend> FBackend;
  bool FEnabled = true;
  unsigned FInterval = 1000;
  TNotifyEvent FOnTimer;
};

// ---- Pictures --------------------------------------------------------------------------------
// A picture that can't be read: not of the expected format, truncated or corrupt.
class EInvalidGraphic : public Exception { public: using Exception::Exception; };

class TJPEGImage : public TGraphic {
  CLASS_INFO(TJPEGImage, TGraphic)

 public:
  TJPEGImage();
  ~TJPEGImage() override;

  // Decodes JPEG data (the whole file). EInvalidGraphic when it is not a complete, sound
  // JPEG stream; the picture is then unchanged.
  void LoadFromData(const std::string& Bytes);
  void LoadFromFile(const AnsiString& FileName);
  // The JPEG bytes as they were loaded.
  const std::string& JpegData() const { return FData; }
  // The decoded picture (empty before loading).
  TBitmap* GetBitmap() const { return FBitmap.get(); }

  int GetWidth() const override;
  int GetHeight() const override;
  bool GetEmpty() const override;
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  void Assign(TPersistent* Source) override;

 private:
  std::string FData;
  std::unique_ptr<TBitmap> FBitmap;
};

class TPicture : public TPersistent {
  CLASS_INFO(TPicture, TPersistent)

 public:
  TPicture();
  ~TPicture() override;

  // The graphic held (owned; null when empty). Setting copies Value.
  TGraphic* GetGraphic() const { return FGraphic.get(); }
  void SetGraphic(TGraphic* Value);
  int GetWidth() const;
  int GetHeight() const;
  // Loads a .jpg / .jpeg / .jpe / .jfif file (by its contents: any JPEG stream is taken).
  // EInvalidGraphic when the file can't be read or is not a picture.
  void LoadFromFile(const AnsiString& FileName);
  void Assign(TPersistent* Source) override;

  // The stored form: the graphic's class name as a counted string, then its data (for a
  // JPEG picture: a 32-bit little-endian byte count and the JPEG bytes). Empty: no graphic.
  std::string GetData() const;
  void SetData(const std::string& Bytes);

  TNotifyEvent OnChange;

 private:
  void Changed();
  std::unique_ptr<TGraphic> FGraphic;
};

class TImage : public TGraphicControl {
  CLASS_INFO(TImage, TGraphicControl)

 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;

  TPicture* const Picture;
  void SetPicture(TPicture* Value);  // copies Value
  bool GetStretch() const { return FStretch; }
  void SetStretch(bool Value);
  bool GetCenter() const { return FCenter; }
  void SetCenter(bool Value);
  bool GetProportional() const { return FProportional; }
  void SetProportional(bool Value);
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  // Where the picture is drawn in the client area for the current settings.
  TRect DestRect() const;

 protected:
  void Paint() override;

 private:
  void PictureChanged();
  bool FStretch = false;
  bool FCenter = false;
  bool FProportional = false;
  bool FAutoSize = false;
  bool FTransparent = false;
};

// Registers the unit's classes (idempotent).
void RegisterExtCtrlsClasses();
