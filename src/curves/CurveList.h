#pragma once
// A device's curves in list order, owned, each under a name no other curve
// of the list has.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TCurve;

class TCurveList {
 public:
  TCurveList();
  ~TCurveList();

  int Count() const { return static_cast<int>(curves_.size()); }
  // Raises "TCurveList.GetCurve: index out of bounds.".
  TCurve& At(int index) const;
  int IndexOf(const TCurve& curve) const;
  // -1 when no curve has the name.
  int IndexOfName(std::string_view name) const;

  // The name rule of the list: "Untitled" for an empty name, a copy's
  // " (n)" and trailing blanks dropped, then the first free " (2)", " (3)",
  // ... when taken by another curve than self.
  std::string UniqueName(std::string_view wanted, const TCurve* self = nullptr) const;

  // At 0..Count; the curve's name is made unique first.
  TCurve& Insert(int index, std::unique_ptr<TCurve> curve);
  TCurve& Append(std::unique_ptr<TCurve> curve) { return Insert(Count(), std::move(curve)); }
  // Renames a curve of the list under the name rule.
  void Rename(TCurve& curve, std::string_view wanted);
  std::unique_ptr<TCurve> Remove(int index);
  void Clear() { curves_.clear(); }

 private:
  void CheckIndex(int index, int count) const;
  std::vector<std::unique_ptr<TCurve>> curves_;
};
