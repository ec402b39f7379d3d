#pragma once
// The labels of one axis of the diagram control: a value label at every
// division's tick and the axis's caption, placed by the side of the line
// they stand at. The control owns three of them (below the plot, left and
// right of it) and moves them whenever it lays itself out; the sizes come
// from the control's font through the measure it is given.
#include <cstdint>
#include <string>
#include <vector>

#include "app/print/PrintDocument.h"
#include "app/print/PrintDrawing.h"

// Where labels stand against the line they belong to.
enum class TLabelKind : uint8_t { LeftOf = 0, RightOf = 1, Above = 2, Below = 3 };

// A text in a box of the control's pixels (left, top, width, height),
// aligned in it.
struct TGraphLabel {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  std::string Text;
  THorzAnchor Align = THorzAnchor::Left;
  uint32_t Color = 0;  // 0xRRGGBB
};

class TLabelDescriptor {
 public:
  explicit TLabelDescriptor(TLabelKind kind) : kind_(kind) {}

  TLabelKind Kind() const { return kind_; }
  // Label width in digits (at most 20 count); 0 or less shows no value
  // labels but keeps the metrics measured last, so the margins stay.
  int Digits = 8;
  std::string Format = "0.00";

  // Measures W, H and Gap for Digits with the font; nothing when Digits ≤ 0.
  void Measure(ITextMeasure& measure, const TPrintFont& font);
  int W() const { return w_; }
  int H() const { return h_; }
  int Gap() const { return gap_; }
  // The room the labels need beside and across their line.
  int HorizontalRoom() const { return 2 * gap_ + w_; }
  int VerticalRoom() const;

  // divisions + 1 value labels, none when Digits ≤ 0.
  void SetCount(int divisions);
  const std::vector<TGraphLabel>& Labels() const { return labels_; }
  // Label i moved to its tick point plus the offset of the kind, showing
  // value (limited to the 32-bit integer range) in Format.
  void Place(size_t i, int tickX, int tickY, double value);

  TGraphLabel Caption;
  int AnchorX = 0;
  int AnchorY = 0;
  // The caption's size from its text, then its place from the anchor.
  void PlaceCaption(ITextMeasure& measure, const TPrintFont& font, int anchorX, int anchorY);

 private:
  TLabelKind kind_;
  int w_ = 0;
  int h_ = 0;
  int gap_ = 0;
  std::vector<TGraphLabel> labels_;
};
