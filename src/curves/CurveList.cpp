/*
 * Owns a device's curves by unique_ptr in list order and keeps their names distinct. Every
 * insertion and rename passes the wanted name through UniqueName, which applies the platform name
 * rule and asks whether another curve already carries each candidate.
 */
#include "curves/CurveList.h"

#include "curves/Curve.h"
#include "platform/UniqueName.h"
#include "runtime/Exception.h"

TCurveList::TCurveList() = default;
TCurveList::~TCurveList() = default;

void TCurveList::CheckIndex(int index, int count) const {
  if (index < 0 || index >= count) throw Exception("TCurveList.GetCurve: index out of bounds.");
}

TCurve& TCurveList::At(int index) const {
  CheckIndex(index, Count());
  return *curves_[static_cast<size_t>(index)];
}

int TCurveList::IndexOf(const TCurve& curve) const {
  for (size_t i = 0; i < curves_.size(); ++i)
    if (curves_[i].get() == &curve) return static_cast<int>(i);
  return -1;
}

int TCurveList::IndexOfName(std::string_view name) const {
  for (size_t i = 0; i < curves_.size(); ++i)
    if (curves_[i]->Name() == name) return static_cast<int>(i);
  return -1;
}

std::string TCurveList::UniqueName(std::string_view wanted, const TCurve* self) const {
  return platform::UniqueName(
      wanted,
      [&](const std::string& candidate) {
        // self is skipped so that a curve renamed to its own name keeps it without a suffix; a
        // curve being inserted passes no self, so every listed curve counts.
        for (const auto& curve : curves_)
          if (curve.get() != self && curve->Name() == candidate) return true;
        return false;
      },
      platform::TTrailingBlanks::Remove);
}

TCurve& TCurveList::Insert(int index, std::unique_ptr<TCurve> curve) {
  // Count() + 1 admits index == Count(), which appends; with 3 curves, indices 0..3 are valid
  // here, but only 0..2 for At and Remove.
  CheckIndex(index, Count() + 1);
  curve->SetName(UniqueName(curve->Name()));
  TCurve& inserted = *curve;
  curves_.insert(curves_.begin() + index, std::move(curve));
  return inserted;
}

void TCurveList::Rename(TCurve& curve, std::string_view wanted) {
  if (IndexOf(curve) < 0) throw Exception("TCurveList.Rename: the curve is not in the list");
  curve.SetName(UniqueName(wanted, &curve));
}

std::unique_ptr<TCurve> TCurveList::Remove(int index) {
  CheckIndex(index, Count());
  std::unique_ptr<TCurve> removed = std::move(curves_[static_cast<size_t>(index)]);
  curves_.erase(curves_.begin() + index);
  return removed;
}
