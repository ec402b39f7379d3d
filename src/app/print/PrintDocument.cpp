/*
 * Lays out the paragraphs, page breaks and drawings collected by the Add calls into pages. Every
 * line uses a common height, and the body sits between a header line and a footer line. Text is
 * wrapped at the body width and drawings are scaled down to fit the body. Header and footer are
 * added to each page only at the end, once the page count is known. It also holds the script
 * printer's factory in a function-local static.
 */
#include "app/print/PrintDocument.h"

#include <algorithm>
#include <cmath>

#include "runtime/Exception.h"

int32_t TFixedTextMeasure::Width(std::string_view text, const TPrintFont& font) {
  // For example, "Page" at size 300 measures 4 × 150 = 600.
  return static_cast<int32_t>(text.size()) * font.Size / 2;
}

// For example, size 300 gives a line height of 360.
int32_t TFixedTextMeasure::LineHeight(const TPrintFont& font) { return font.Size * 6 / 5; }

std::string TPrintedPage::PlainText() const {
  std::string text;
  for (const TPrintedText& t : Texts) text += t.Text + "\n";
  return text;
}

void TPrintDocument::AddParagraph(std::string text, bool bold, int level, TAlign align, int32_t size) {
  TBlock block;
  block.Text = std::move(text);
  block.Bold = bold;
  block.Level = std::max(level, 0);
  block.Align = align;
  block.Size = std::max<int32_t>(size, 0);
  blocks_.push_back(std::move(block));
}

void TPrintDocument::ColourLead(size_t length, uint32_t rgb) {
  // Only a paragraph that was just added can be coloured; after a page break or a drawing the call
  // does nothing.
  if (blocks_.empty() || blocks_.back().PageBreak || blocks_.back().Drawing) return;
  // The lead is capped at the paragraph's length.
  blocks_.back().LeadLength = std::min(length, blocks_.back().Text.size());
  blocks_.back().LeadColor = rgb;
}

void TPrintDocument::AddPageBreak() {
  TBlock block;
  block.PageBreak = true;
  blocks_.push_back(std::move(block));
}

void TPrintDocument::AddDrawing(TPrintDrawing drawing) {
  // The negated comparisons also reject NaN sizes.
  if (!(drawing.Width > 0) || !(drawing.Height > 0) || !std::isfinite(drawing.Width) || !std::isfinite(drawing.Height))
    throw Exception("a drawing needs a positive width and height");
  TBlock block;
  // The drawing is shared, so the laid-out pages refer to it without copying its items.
  block.Drawing = std::make_shared<const TPrintDrawing>(std::move(drawing));
  blocks_.push_back(std::move(block));
}

namespace {
TPrinterMaker& Printer() {
  static TPrinterMaker maker;
  return maker;
}
}  // namespace

void SetScriptPrinter(TPrinterMaker maker) { Printer() = std::move(maker); }

// Returns null while no maker has been set.
std::unique_ptr<IPrintTarget> MakeScriptPrinter() { return Printer() ? Printer()() : nullptr; }

namespace {

// The words of a paragraph on lines no wider than width; a word wider than
// a line stands alone on its line rather than being cut.
std::vector<std::string> Wrap(const std::string& text, int32_t width, const TPrintFont& font, ITextMeasure& measure) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  // The "<=" lets the word after the last space be handled too; an empty text yields one empty
  // line.
  while (at <= text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    const std::string candidate = line.empty() ? word : line + " " + word;
    // The first word of a line is always accepted, which is what lets an over-wide word stand
    // alone.
    if (!line.empty() && measure.Width(candidate, font) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    at = end + 1;
  }
  lines.push_back(line);
  return lines;
}

std::string FooterText(const std::string& format, size_t page, size_t pages) {
  std::string text;
  for (size_t i = 0; i < format.size(); ++i) {
    // Only "%n" and "%m" are replaced; any other "%", including a trailing one, stays as written.
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 'n' || format[i + 1] == 'm')) {
      text += std::to_string(format[i + 1] == 'n' ? page : pages);
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

}  // namespace

std::vector<TPrintedPage> TPrintDocument::Layout(ITextMeasure& measure) const {
  TPrintFont normal = Font;
  normal.Bold = false;
  TPrintFont bold = Font;
  bold.Bold = true;
  // The larger of the two fonts' heights spaces every line, so bold and normal lines sit on the
  // same grid.
  const int32_t lineHeight = std::max(measure.LineHeight(normal), measure.LineHeight(bold));
  // With the defaults and the fixed measure, the line height is 360, so bodyTop is 1860, footerTop
  // is 27840, bodyBottom is 27340 and bodyWidth is 17500.
  const int32_t bodyTop = Page.Top + lineHeight + Page.HeaderSpacing;
  const int32_t footerTop = Page.Height - Page.Bottom - lineHeight;
  const int32_t bodyBottom = footerTop - Page.FooterSpacing;
  const int32_t bodyWidth = Page.Width - Page.Left - Page.Right;

  // Layout starts with one page, so even an empty document yields a page with its header and
  // footer.
  std::vector<TPrintedPage> pages(1);
  int32_t y = bodyTop;
  const auto newPage = [&] {
    pages.emplace_back();
    y = bodyTop;
  };
  for (const TBlock& block : blocks_) {
    if (block.PageBreak) {
      newPage();
      continue;
    }
    if (block.Drawing) {
      const TPrintDrawing& drawing = *block.Drawing;
      // The scale never exceeds 1. For example, a drawing 35000 wide in a 17500 body is scaled by
      // 0.5.
      const double scale = std::min({1.0, (bodyBottom - bodyTop) / drawing.Height, bodyWidth / drawing.Width});
      const auto height = static_cast<int32_t>(std::ceil(drawing.Height * scale));
      // At the top of a page nothing moves on, so an item too tall for the page does not produce
      // blank pages.
      if (y + height > bodyBottom && y > bodyTop) newPage();
      pages.back().Drawings.push_back({Page.Left, y, scale, block.Drawing});
      y += height;
      continue;
    }
    TPrintFont font = block.Bold ? bold : normal;
    if (block.Size > 0) font.Size = block.Size;
    // A paragraph with its own size is spaced by that font's line height instead of the common
    // one.
    const int32_t height = block.Size > 0 ? measure.LineHeight(font) : lineHeight;
    // Indentation is capped at half the body width, so deep levels still leave room for text.
    const int32_t indent = std::min(block.Level * Page.IndentStep, bodyWidth / 2);
    size_t lead = block.LeadLength;  // on the paragraph's first line
    for (const std::string& line : Wrap(block.Text, bodyWidth - indent, font, measure)) {
      if (y + height > bodyBottom && y > bodyTop) newPage();
      int32_t x = Page.Left + indent;
      if (block.Align != TAlign::Left) {
        const int32_t room = bodyWidth - indent - measure.Width(line, font);
        // A line wider than the room is kept at the indent rather than pushed left.
        x += std::max<int32_t>(block.Align == TAlign::Center ? room / 2 : room, 0);
      }
      // The lead colour applies only to the first line, and at most to that line's length.
      pages.back().Texts.push_back({x, y, line, block.Bold, block.Size, std::min(lead, line.size()), block.LeadColor});
      lead = 0;
      y += height;
    }
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    std::vector<TPrintedText>& texts = pages[i].Texts;
    // The header goes first, in bold at the top margin; the footer goes last, with its page number
    // and count filled in.
    texts.insert(texts.begin(), {Page.Left, Page.Top, Header, true, 0});
    texts.push_back({Page.Left, footerTop, FooterText(Footer, i + 1, pages.size()), false, 0});
  }
  return pages;
}
