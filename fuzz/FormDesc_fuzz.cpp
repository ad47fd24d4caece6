// Fuzz target: any text as a form description read into a form. Reading either succeeds
// or throws an exception of the Exception family and leaves nothing half-made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ExtCtrls.hpp"
#include "FormDesc.hpp"
#include "Forms.hpp"
#include "StdCtrls.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  TForm form(nullptr);
  const int before = form.ComponentCount();
  try {
    ReadForm(&form, AnsiString(text));
  } catch (const Exception&) {
    if (form.ComponentCount() != before) std::abort();
  }
  return 0;
}
