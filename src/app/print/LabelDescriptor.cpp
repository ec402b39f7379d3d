/*
 * Works out an axis's label metrics from the font, sizes the label list to the division count, and
 * moves each value label and the caption against their tick points or anchor according to the
 * kind. Measure has to run before Place and PlaceCaption, since both read w_, h_ and gap_.
 * SetCount has to run before Place, because Place reaches label i through at(), which throws for
 * an index past the count.
 */
#include "app/print/LabelDescriptor.h"

#include <algorithm>

#include "app/print/PictureFormat.h"

namespace {

constexpr int kMostDigits = 20;
// Value labels are clamped to this range before formatting, so a huge value still gives a text of
// bounded length.
constexpr double kLowestLabel = -2147483648.0;
constexpr double kHighestLabel = 2147483647.0;

}  // namespace

void TLabelDescriptor::Measure(ITextMeasure& measure, const TPrintFont& font) {
  if (Digits <= 0) return;
  // A run of Digits zeros, at most kMostDigits, sets the width of every label. For example, 8
  // digits with the fixed measure at size 300 give 8 × 150 = 1200.
  w_ = measure.Width(std::string(static_cast<size_t>(std::min(Digits, kMostDigits)), '0'), font);
  h_ = measure.LineHeight(font);
  // The gap between a line and its labels is half a text line.
  gap_ = h_ / 2;
}

int TLabelDescriptor::VerticalRoom() const {
  switch (kind_) {
    case TLabelKind::LeftOf:
    case TLabelKind::RightOf:
      // This is half a line above the tick for the label, one more line for the caption above it,
      // and the gap.
      return h_ / 2 + h_ + gap_;
    case TLabelKind::Below:
      // This is a label line and a caption line, each after its own gap.
      return 2 * h_ + 2 * gap_;
    default:
      return 0;
  }
}

void TLabelDescriptor::SetCount(int divisions) {
  // A negative division count is treated as 0, which still leaves one label.
  labels_.resize(Digits > 0 ? static_cast<size_t>(std::max(0, divisions) + 1) : 0);
}

void TLabelDescriptor::Place(size_t i, int tickX, int tickY, double value) {
  TGraphLabel& label = labels_.at(i);
  label.Width = w_;
  label.Height = h_;
  switch (kind_) {
    case TLabelKind::LeftOf:
      // The label's right edge stands gap_ left of the tick, and the text is right-aligned towards
      // it.
      label.Left = tickX - (w_ + gap_);
      label.Top = tickY - h_ / 2;
      label.Align = THorzAnchor::Right;
      break;
    case TLabelKind::RightOf:
      label.Left = tickX + gap_;
      label.Top = tickY - h_ / 2;
      label.Align = THorzAnchor::Left;
      break;
    case TLabelKind::Above:
      label.Left = tickX - w_ / 2;
      label.Top = tickY - (h_ + gap_);
      label.Align = THorzAnchor::Center;
      break;
    case TLabelKind::Below:
      label.Left = tickX - w_ / 2;
      label.Top = tickY + gap_;
      label.Align = THorzAnchor::Center;
      break;
  }
  label.Text = FormatPicture(std::clamp(value, kLowestLabel, kHighestLabel), Format);
}

void TLabelDescriptor::PlaceCaption(ITextMeasure& measure, const TPrintFont& font, int anchorX, int anchorY) {
  AnchorX = anchorX;
  AnchorY = anchorY;
  Caption.Width = Caption.Text.empty() ? 0 : measure.Width(Caption.Text, font);
  Caption.Height = measure.LineHeight(font);
  switch (kind_) {
    case TLabelKind::Below:
      Caption.Top = anchorY + gap_ + h_;
      Caption.Left = anchorX - Caption.Width / 2;
      break;
    case TLabelKind::LeftOf:
      Caption.Top = anchorY - h_ / 2 - h_;
      // A caption no wider than the label column ends at the labels' right edge; a wider one
      // starts at their left edge and runs past the tick side.
      Caption.Left = w_ >= Caption.Width ? anchorX - gap_ - Caption.Width : anchorX - gap_ - w_;
      break;
    case TLabelKind::RightOf:
      Caption.Top = anchorY - h_ / 2 - h_;
      // A wider caption ends at the labels' right edge and reaches back towards the line;
      // otherwise it starts where the labels start.
      Caption.Left = w_ < Caption.Width ? anchorX + gap_ + w_ - Caption.Width : anchorX + gap_;
      break;
    case TLabelKind::Above:
      // No axis of the control has its labels above its line.
      Caption.Top = anchorY - gap_ - 2 * h_;
      Caption.Left = anchorX - Caption.Width / 2;
      break;
  }
}
