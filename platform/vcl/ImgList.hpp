// ImgList: lists of small pictures of one size, shared by list views, tree views and menus.
//
// TCustomImageList  pictures of Width x Height pixels, each with its own transparency,
//                   drawn by index; views that show them follow its changes.
// TImageList        the published form (Width and Height 16; Bitmap holds the pictures).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes.hpp"
#include "Graphics.hpp"

class TCustomImageList : public TComponent {
  CLASS_INFO(TCustomImageList, TComponent)

 public:
  explicit TCustomImageList(TComponent* AOwner);
  ~TCustomImageList() override;

  // The size of every picture. Changing either drops the pictures held.
  int GetWidth() const { return FWidth; }
  void SetWidth(int Value);
  int GetHeight() const { return FHeight; }
  void SetHeight(int Value);
  int Count() const;

  // Adds Image cut into pieces Width pixels wide (a strip of pictures), left to right; a
  // piece narrower than Width is left out. Mask, when given, is a picture of the same size
  // whose white pixels make the picture transparent there (black ones keep it). Returns the
  // index of the first picture added, -1 when none fits.
  int Add(TBitmap* Image, TBitmap* Mask);
  // The same with the pixels of MaskColor transparent (clDefault: the colour of the
  // strip's bottom-left pixel).
  int AddMasked(TBitmap* Image, TColor MaskColor);
  void Delete(int Index);  // EListError when out of range
  void Clear();

  // Draws picture Index with its top-left corner at (X, Y); transparent pixels leave the
  // canvas as it is, and a disabled picture is drawn greyed. An index out of range draws
  // nothing.
  void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
  // Puts picture Index into Image (sized Width x Height), its transparent pixels in
  // clBtnFace. False (and Image unchanged) when Index is out of range.
  bool GetBitmap(int Index, TBitmap* Image);
  // The picture's pixel as 0xAARRGGBB (alpha 0: transparent); 0 out of range.
  uint32_t PixelAt(int Index, int X, int Y) const;

  // The stored form: a PNG picture holding all pictures side by side (Count x Width wide,
  // Height high, transparency in its alpha channel). Empty: no pictures. Setting data that
  // is not such a picture throws EReadError and keeps the pictures.
  std::string GetImageData() const;
  void SetImageData(const std::string& Data);

  // Views register here to be told of every change (Key identifies the registration).
  void AddChangeLink(const void* Key, std::function<void()> OnChange);
  void RemoveChangeLink(const void* Key);

  TNotifyEvent OnChange;

 protected:
  void Change();

 private:
  friend struct TImageListAccess;
  struct Store;
  std::unique_ptr<Store> FStore;
  int FWidth = 16;
  int FHeight = 16;
  std::vector<std::pair<const void*, std::function<void()>>> FLinks;
};

class TImageList : public TCustomImageList {
  CLASS_INFO(TImageList, TCustomImageList)

 public:
  explicit TImageList(TComponent* AOwner);
};

// Registers the unit's classes (idempotent).
void RegisterImgListClasses();
