// Example host: one window that places each of the maker's controls so a person can try
// them and take screenshots, and a window with the repair-map control (HostForms.h).
//
//   example-host                          show the windows
//   example-host --shot FILE              paint the controls' window into FILE (a .bmp)
//   example-host --map-shot FILE STATUS   paint the map window, in run status repair,
//                                         mapedit or running, into FILE
// The two picture options need no display (they use the offscreen platform unless
// QT_QPA_PLATFORM names one).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Graphics.hpp"
#include "HostForms.h"
#include "windows.h"

namespace {

// Paints a window into a 32-bit bottom-up BMP file.
bool SaveShot(TCustomForm* Form, const char* FileName) {
  TBitmap shot;
  PaintControlToBitmap(Form, &shot);
  PaintControlToBitmap(Form, &shot);  // rows grown by their texts draw in the second pass
  std::FILE* f = std::fopen(FileName, "wb");
  if (!f) return false;
  const int w = shot.GetWidth(), h = shot.GetHeight();
  const uint32_t imageSize = static_cast<uint32_t>(w * h * 4);
  unsigned char head[54] = {'B', 'M'};
  auto put = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) head[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put(2, 54 + imageSize);
  put(10, 54);
  put(14, 40);
  put(18, static_cast<uint32_t>(w));
  put(22, static_cast<uint32_t>(h));
  head[26] = 1;
  head[28] = 32;
  put(34, imageSize);
  std::fwrite(head, 1, 54, f);
  HDC dc = shot.Canvas->Handle;
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      const unsigned char px[4] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                   static_cast<unsigned char>(c), 0};
      std::fwrite(px, 1, 4, f);
    }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool shot = argc == 3 && std::strcmp(argv[1], "--shot") == 0;
  const bool mapShot = argc == 4 && std::strcmp(argv[1], "--map-shot") == 0;
  // A picture painted without showing the window needs no display: the same picture with or
  // without one.
  if (shot || mapShot) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  THostForm* form = nullptr;
  Application->CreateForm(form);
  TMapHostForm* mapForm = nullptr;
  Application->CreateForm(mapForm);
  bool written = true;
  if (shot || mapShot) {
    TCustomForm* pictured = form;
    if (mapShot) {
      const std::string status = argv[3];
      TRadioButton* choice = status == "mapedit" ? mapForm->rbMapEdit
                             : status == "running" ? mapForm->rbRunning
                                                   : mapForm->rbRepair;
      choice->SetChecked(true);
      pictured = mapForm;
    }
    // Painted as the main window shows; then the program ends as it does when the window
    // closes, with nothing left held.
    const char* file = argv[2];
    form->OnShow = [&written, pictured, file](TObject*) {
      written = SaveShot(pictured, file);
      Application->Terminate();
    };
  } else {
    mapForm->Show();
  }
  Application->Run();
  return written ? 0 : 1;
}
