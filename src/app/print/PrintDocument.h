#pragma once
// Printed documents in page units of 1/100 mm: paragraphs of text in a
// normal and a bold font, indented and wrapped at the margins, and vector
// drawings (a plot), broken into pages, each with a header box and a footer box ("Page n/m"). The layout
// is plain C++; only measuring text is the window layer's (or a fixed
// measure without windows), and painting the pages is the printer's.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/print/PrintDrawing.h"

struct TPrintFont {
  std::string Name = "Arial";
  int32_t Size = 300;  // the height of a line's characters
  bool Bold = false;
};

// Page and margins, then the box spacings: below the header box, above
// the footer box, and the indentation of one level.
struct TPageSettings {
  int32_t Width = 21000;
  int32_t Height = 29700;
  int32_t Left = 2000;
  int32_t Top = 1000;
  int32_t Right = 1500;
  int32_t Bottom = 1500;
  int32_t HeaderSpacing = 500;
  int32_t FooterSpacing = 500;
  int32_t IndentStep = 400;
};

class ITextMeasure {
 public:
  virtual ~ITextMeasure() = default;
  virtual int32_t Width(std::string_view text, const TPrintFont& font) = 0;
  virtual int32_t LineHeight(const TPrintFont& font) = 0;
};

// Without windows: every character half as wide as the font is high.
class TFixedTextMeasure final : public ITextMeasure {
 public:
  int32_t Width(std::string_view text, const TPrintFont& font) override;
  int32_t LineHeight(const TPrintFont& font) override;
};

enum class TAlign : uint8_t { Left = 0, Center = 1, Right = 2 };

struct TPrintedText {
  int32_t X = 0;  // left edge
  int32_t Y = 0;  // top of the line
  std::string Text;
  bool Bold = false;
  int32_t Size = 0;  // the document's font size when 0
  // The first LeadLength characters in LeadColor (0xRRGGBB), the rest black.
  size_t LeadLength = 0;
  uint32_t LeadColor = 0;
};

// A drawing placed on a page: its own coordinates times Scale, from X, Y.
struct TPrintedDrawing {
  int32_t X = 0;
  int32_t Y = 0;
  double Scale = 1.0;
  std::shared_ptr<const TPrintDrawing> Drawing;
};

struct TPrintedPage {
  std::vector<TPrintedText> Texts;  // header, body lines, footer
  std::vector<TPrintedDrawing> Drawings;
  // The page's text, one line per printed text (tests, plain output).
  std::string PlainText() const;
};

class TPrintDocument {
 public:
  TPageSettings Page;
  TPrintFont Font;
  std::string Header;                 // left in the header box of every page
  std::string Footer = "Page %n/%m";  // %n the page, %m the page count

  // A paragraph, wrapped at word boundaries; level indents it; size 0 is
  // the document's font size.
  void AddParagraph(std::string text, bool bold = false, int level = 0, TAlign align = TAlign::Left,
                    int32_t size = 0);
  // The first length characters of the last paragraph in colour rgb
  // (0xRRGGBB): a label printed in the colour of the graph it names.
  void ColourLead(size_t length, uint32_t rgb);
  void AddPageBreak();
  // A drawing in page units, Height high, at the body's left edge; it goes
  // to the next page when it does not fit below what came before, and one
  // taller or wider than a whole body is shrunk to fit rather than cut.
  // Raises "a drawing needs a positive width and height" for an empty one.
  void AddDrawing(TPrintDrawing drawing);
  bool Empty() const { return blocks_.empty(); }

  std::vector<TPrintedPage> Layout(ITextMeasure& measure) const;

 private:
  struct TBlock {
    std::string Text;
    bool Bold = false;
    int Level = 0;
    bool PageBreak = false;
    TAlign Align = TAlign::Left;
    int32_t Size = 0;
    size_t LeadLength = 0;
    uint32_t LeadColor = 0;
    std::shared_ptr<const TPrintDrawing> Drawing;
  };
  std::vector<TBlock> blocks_;
};

// The header of a device's printouts: the program and the device.
inline std::string DevicePrintTitle(const std::string& deviceName) { return "Trivek Dravoneth - " + deviceName; }

// Where a document goes: a printer the engineer chose, or a PDF file.
class IPrintTarget {
 public:
  virtual ~IPrintTarget() = default;
  // Raises naming what went wrong (no printer, a file not written).
  virtual void Print(const TPrintDocument& document) = 0;
};

// The printer scripts print on, without a dialog (a script's step may not
// open one); none without windows.
using TPrinterMaker = std::function<std::unique_ptr<IPrintTarget>()>;
void SetScriptPrinter(TPrinterMaker maker);
std::unique_ptr<IPrintTarget> MakeScriptPrinter();
