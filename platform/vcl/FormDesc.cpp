#include "FormDesc.hpp"
#include "TypInfo.hpp"

void ReadForm(TComponent* Root, const AnsiString& Text) {}
AnsiString WriteForm(TComponent* Root) { return AnsiString(); }
