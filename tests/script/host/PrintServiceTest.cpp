// "PrintService" from scripts: lines in the body, header and footer, fonts
// and indentation in the document the printer gets; without a printer the
// document is built and nothing printed.
#include <gtest/gtest.h>

#include "app/install/ScriptClassOffers.h"
#include "app/print/PrintDocument.h"
#include "script/host/ScriptSubsystems.h"
#include "tests/script/InterpTestKit.h"

namespace {

struct RecordingPrinter : IPrintTarget {
  explicit RecordingPrinter(std::vector<TPrintedPage>* pages) : pages_(pages) {}
  void Print(const TPrintDocument& document) override {
    TFixedTextMeasure measure;
    *pages_ = document.Layout(measure);
  }
  std::vector<TPrintedPage>* pages_;
};

class PrintService : public InterpTest {
 protected:
  void SetUp() override {
    THostEnvironment environment;
    environment.storage = &Storage();
    TScriptClassOffers offers;
    TScriptStorageSubsystem().OfferScriptClasses(offers);
    offers.Announce(environment);
  }
  void TearDown() override { SetScriptPrinter(nullptr); }
};

TEST_F(PrintService, ScriptsLayOutBodyHeaderAndFooterWithTheirFonts) {
  std::vector<TPrintedPage> pages;
  SetScriptPrinter([&] { return std::make_unique<RecordingPrinter>(&pages); });
  EXPECT_EQ(Run("/p PrintService def p.CreateDoc p.BeginPrint "
                "1 p.SetSection 'Report' p.AddText p.AddBreak "
                "2 p.SetSection 'Page %n of %m' p.AddText p.AddBreak 0 p.SetSection "
                "'Axis' p.AddWord 'ready' p.AddWord p.AddBreak "
                "'Arial' 500 1 p.CreateFont dup p.SetFont 2 p.AddTabs 'Big' p.AddText p.AddBreak "
                "p.FinishPrint"),
            "1");
  ASSERT_EQ(pages.size(), 1u);
  const auto& texts = pages[0].Texts;
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].Text, "Report");
  EXPECT_EQ(texts[1].Text, "Axis ready");
  EXPECT_EQ(texts[2].Text, "Big");
  EXPECT_TRUE(texts[2].Bold);
  EXPECT_EQ(texts[2].Size, 500);
  EXPECT_EQ(texts[2].X, texts[1].X + 2 * TPageSettings().IndentStep);
  EXPECT_EQ(texts[3].Text, "Page 1 of 1");
}

TEST_F(PrintService, WithoutADocumentOrPrinterItSaysSo) {
  EXPECT_EQ(Run("/p PrintService def 'x' p.AddText"), "!PrintService.AddText: no document (CreateDoc first)");
  EXPECT_EQ(Run("/p PrintService def p.CreateDoc 9 p.SetFont"), "!PrintService.SetFont: font 9 out of range");
  EXPECT_EQ(Run("/p PrintService def p.CreateDoc 'x' p.AddText p.FinishPrint"),
            "!PrintService.FinishPrint: BeginPrint first");
  // No printer (no windows): built, not printed, and the script goes on.
  EXPECT_EQ(Run("/p PrintService def p.CreateDoc p.BeginPrint 'x' p.AddText p.FinishPrint 7"), "7");
}

}  // namespace
