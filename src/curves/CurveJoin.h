#pragma once
// Joins curves, in list order, into one hand-edited (manual) curve sampled
// at one spacing across all of them: its time is the sum of theirs.
#include <memory>
#include <string>
#include <vector>

class TCurve;
class TCurveManager;

class TCurveJoin {
 public:
  static constexpr int kMaxSetpoints = 4096;

  // Refuses an empty selection.
  explicit TCurveJoin(std::vector<const TCurve*> curves);

  // One question per curve whose start point is not the previous curve's
  // end point, numbered from 1; the join goes on only when each is
  // answered yes.
  std::vector<std::string> Questions() const;

  // The proposed length: the finest spacing of the curves over the whole
  // time, at most kMaxSetpoints.
  int Proposal() const;
  // The range the length is asked in: one more than the number of curves
  // to kMaxSetpoints.
  int MinLength() const { return static_cast<int>(curves_.size()) + 1; }
  static constexpr const char* kLengthTitle = "Asking for curve length";
  std::string LengthQuestion() const;

  // The joined curve of n setpoints, unnamed, of the first curve's type;
  // n outside MinLength..kMaxSetpoints is refused.
  std::unique_ptr<TCurve> Join(const TCurveManager& manager, int n) const;

 private:
  std::vector<const TCurve*> curves_;
  double totalTime_ = 0;
};
