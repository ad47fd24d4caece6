// A form whose description is compiled into the program from its .dfm file.
#include <gtest/gtest.h>

#include "Embedded.dfm.h"
#include "Forms.hpp"
#include "ExtCtrls.hpp"
#include "StdCtrls.hpp"

namespace {

class TEmbeddedForm : public TForm {
  CLASS_INFO(TEmbeddedForm, TForm)

 public:
  explicit TEmbeddedForm(TComponent* AOwner) : TForm(AOwner) { InitInheritedComponent(kEmbeddedDfm); }
  TLabel* lUnits = nullptr;
  TButton* bOK = nullptr;
  int Shown = 0;
  void FormShow(TObject*) { ++Shown; }
};
PUBLISHED(TEmbeddedForm) {
  published.Field("lUnits", &TEmbeddedForm::lUnits)
      .Field("bOK", &TEmbeddedForm::bOK)
      .Method("FormShow", &TEmbeddedForm::FormShow);
}

TEST(EmbeddedForm, DescriptionKeepsItsBytesAndBuildsTheForm) {
  // The description is stored byte for byte: the degree sign stays one Windows-1252 byte.
  EXPECT_NE(std::string(kEmbeddedDfm).find("\xB0" "C'"), std::string::npos);

  TEmbeddedForm form(nullptr);
  ASSERT_NE(form.lUnits, nullptr);
  ASSERT_NE(form.bOK, nullptr);
  EXPECT_EQ(form.lUnits->GetCaption(), AnsiString("Units: \xB0" "C"));
  EXPECT_EQ(form.GetCaption(), AnsiString("Temperature \xB0" "C"));
  EXPECT_EQ(form.bOK->Parent, &form);
  // A component without a field of the form is made from the class registry alone.
  auto* note = dynamic_cast<TControl*>(form.FindComponent("pNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_STREQ(note->ClassName().c_str(), "TPanel");
  form.Show();
  EXPECT_EQ(form.Shown, 1);
}

}  // namespace
