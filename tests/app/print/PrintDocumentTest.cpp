// Documents laid out on pages: wrapping at the margin with indentation,
// page breaks when the body is full or asked for, drawings in the flow,
// and the header and "Page n/m" footer on every page.
#include <gtest/gtest.h>

#include "app/print/PrintDocument.h"
#include "tests/ErrorOf.h"

namespace {

TEST(PrintDocument, WrapsIndentsAndBreaksPagesWithHeaderAndFooter) {
  TPrintDocument document;
  document.Header = "Title";
  document.AddParagraph("Heading", true);
  // 17500 wide body, 150 per character: 116 characters on a line, 114 with one level.
  document.AddParagraph(std::string(80, 'a') + " " + std::string(80, 'b'), false, 1);
  for (int i = 0; i < 100; ++i) document.AddParagraph("line " + std::to_string(i));
  document.AddPageBreak();
  document.AddParagraph("after the break");
  TFixedTextMeasure measure;
  const std::vector<TPrintedPage> pages = document.Layout(measure);
  ASSERT_EQ(pages.size(), 3u);
  const auto& first = pages[0].Texts;
  EXPECT_EQ(first[0].Text, "Title");
  EXPECT_EQ(first[1].Text, "Heading");
  EXPECT_TRUE(first[1].Bold);
  EXPECT_EQ(first[2].Text, std::string(80, 'a'));
  EXPECT_EQ(first[3].Text, std::string(80, 'b'));
  EXPECT_EQ(first[2].X, document.Page.Left + document.Page.IndentStep);
  EXPECT_EQ(first.back().Text, "Page 1/3");
  for (const TPrintedPage& page : pages)
    for (size_t i = 1; i + 1 < page.Texts.size(); ++i)
      EXPECT_LE(page.Texts[i].Y + 360, page.Texts.back().Y - document.Page.FooterSpacing) << page.Texts[i].Text;
  EXPECT_EQ(pages[2].Texts[1].Text, "after the break");
  EXPECT_EQ(pages[2].Texts.back().Text, "Page 3/3");
  const std::string all = pages[0].PlainText() + pages[1].PlainText();
  for (int i = 0; i < 100; ++i) EXPECT_NE(all.find("line " + std::to_string(i) + "\n"), std::string::npos) << i;
}

TEST(PrintDocument, DrawingsFlowWithTheTextAndShrinkToABody) {
  TPrintDocument document;
  TPrintDrawing small;
  small.Width = 17500;
  small.Height = 5000;
  TPrintDrawing huge = small;
  huge.Width = 35000;
  huge.Height = 60000;
  // The body holds 25440 units: 60 lines of 360 take 21600 of them.
  for (int i = 0; i < 60; ++i) document.AddParagraph("line");
  document.AddDrawing(small);
  document.AddParagraph("after");
  document.AddDrawing(huge);
  TFixedTextMeasure measure;
  const std::vector<TPrintedPage> pages = document.Layout(measure);
  ASSERT_EQ(pages.size(), 3u);
  ASSERT_EQ(pages[1].Drawings.size(), 1u);
  const int32_t bodyTop = document.Page.Top + 360 + document.Page.HeaderSpacing;
  EXPECT_EQ(pages[1].Drawings[0].Y, bodyTop) << "moved to the next page whole";
  EXPECT_EQ(pages[1].Drawings[0].X, document.Page.Left);
  EXPECT_DOUBLE_EQ(pages[1].Drawings[0].Scale, 1.0);
  EXPECT_EQ(pages[1].Texts[1].Text, "after");
  EXPECT_EQ(pages[1].Texts[1].Y, bodyTop + 5000);
  ASSERT_EQ(pages[2].Drawings.size(), 1u);
  EXPECT_DOUBLE_EQ(pages[2].Drawings[0].Scale, 25480.0 / 60000) << "shrunk to the body, not cut";
  EXPECT_EQ(pages[2].Texts.back().Text, "Page 3/3");

  TPrintDrawing empty;
  empty.Width = 100;
  EXPECT_EQ(testkit::ErrorOf([&] { document.AddDrawing(empty); }), "a drawing needs a positive width and height");
}

}  // namespace
