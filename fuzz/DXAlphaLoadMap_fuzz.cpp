// Fuzz target: any bytes as a repair map file, loaded into task 1 of a map control whose
// task 0 already holds zones and thermocouples (so numbers in use get dropped). The load
// must end with true or false, and leave every record of both tasks numbered within range
// and unique across the tasks, with finite coordinates and outline sizes that are not
// negative and no larger than the reader's limits scaled to the box allow.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>

#include "DXAlpha.h"
#include "Forms.hpp"
#include "scripted.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The reader keeps values within 0 .. 1280; scaling to the 80 x 60 box multiplies by at
// most 80.
bool InRange(double v) { return std::isfinite(v) && v >= 0 && v <= 1280.0 * 80; }

// A small ready control: Loaded as a form description leaves it, with task 0 filled.
TDXAlpha* NewMap(TForm* form) {
  auto* map = new TDXAlpha(form);
  map->SetParent(form);
  map->SetBounds(0, 0, 80, 60);
  map->Loaded();
  map->SetRunStatus(ssMapEdit);
  for (int n = 1; n <= 3; ++n) {
    THtrPad* z = map->NewHeater(n, 0);
    z->Left = z->Top = 10.0 * n;
    z->Right = z->Bottom = 10.0 * n + 5;
    z->IsNew = false;
  }
  for (int n = 1; n <= 16; ++n) {
    TTC* tc = map->NewTC(n, 0);
    tc->X = tc->Y = n;
    tc->IsNew = false;
  }
  return map;
}

}  // namespace

// The desktop's font matching keeps its caches until the process ends; they are not this
// target's to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool ready = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize();
    // The "Load Map" notice is dismissed unanswered, without a window.
    win32::scripted::SetUnexpectedHandler([](const std::string&) {});
    win32::scripted::Begin();
    return true;
  }();
  (void)ready;
  static const std::string path = "/tmp/dxalpha_fuzz_" + std::to_string(::getpid()) + ".map";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (Size) std::fwrite(Data, 1, Size, f);
  std::fclose(f);

  TForm form(nullptr);
  TDXAlpha* map = NewMap(&form);
  map->LoadMap(path.c_str(), 1);
  std::set<int> zones, tcs;
  for (int t = 0; t < 2; ++t) {
    const TDXAlpha::TRepair* rec = map->GetRepair(t);
    Check(rec->RepAngle >= 0 && rec->RepAngle <= 90);
    Check(InRange(rec->RepWidth) && InRange(rec->RepHeight) && InRange(rec->RepHorz) && InRange(rec->RepVert));
    for (THtrPad* z : map->Heaters(t)) {
      Check(z->Number >= 1 && z->Number <= 6 && zones.insert(z->Number).second);
      Check(!z->IsNew && InRange(z->Left) && InRange(z->Right) && InRange(z->Top) && InRange(z->Bottom));
    }
    for (TTC* tc : map->TCs(t)) {
      Check(tc->Number >= 1 && tc->Number <= 32 && tcs.insert(tc->Number).second);
      Check(!tc->IsNew && InRange(tc->X) && InRange(tc->Y));
    }
  }
  // The control still draws what it holds.
  TBitmap bmp;
  Check(map->CopyToBitmap(&bmp, 40, 30));
  win32::scripted::Begin();  // forget the log of notices
  return 0;
}
