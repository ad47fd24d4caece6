// Fuzz target: any bytes as a column grid cell file. The import must end with true or
// false and leave every cell record at its own position, whatever the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ColGrid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const std::string path = "/tmp/colgrid_fuzz_" + std::to_string(::getpid()) + ".bin";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (Size) std::fwrite(Data, 1, Size, f);
  std::fclose(f);

  TColGrid grid(nullptr);
  grid.SetColCount(2);
  grid.SetRowCount(4);
  grid.ImportFromFile(path.c_str());
  for (int c = 0; c < grid.ColCount; ++c)
    for (int r = 0; r < grid.RowCount; ++r) {
      TColGrid::TCell* cell = grid.GetCell(c, r);
      if (!cell || cell->Col != c || cell->Row != r) std::abort();
    }
  return 0;
}
