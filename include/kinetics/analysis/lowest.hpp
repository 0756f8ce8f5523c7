#pragma once
// The lowest of values that each cost an evaluation, where a lower bound of each is cheap:
// the items are evaluated in the order of their bounds, and only as far as the next bound
// lies above the lowest value not yet taken, since no item left can come before it.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace kin::analysis {

// low[i] <= value(i) for every item (-infinity where nothing is known); value(i) may be
// non-finite. next() gives the items whose value is finite one at a time, lowest first,
// equal values in the order of i (the order of every item's), evaluating no more of them
// than it takes to be sure of that: a caller that stops after the first few spares the
// rest. With no bound known every item is evaluated at the first call.
template <class Value>
class LowestFirst {
 public:
  LowestFirst(const std::vector<double>& low, Value value) : low_(low), value_(std::forward<Value>(value)), order_(low.size()) {
    std::iota(order_.begin(), order_.end(), 0);
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) { return low_[a] < low_[b]; });
  }

  // The next lowest (value, i), none once every finite one has been given.
  std::optional<std::pair<double, std::size_t>> next() {
    if (!settle()) return std::nullopt;
    const std::pair<double, std::size_t> out = ready_.front();
    ready_.erase(ready_.begin());
    return out;
  }

  // Whether the next value is at most g, evaluating only the items whose bound is.
  bool next_at_most(double g) {
    while (at_ < order_.size() && !(low_[order_[at_]] > g)) evaluate(order_[at_++]);
    return !ready_.empty() && ready_.front().first <= g;
  }

 private:
  // Evaluates until the lowest value found so far can come after none of the items left;
  // false where no finite value is left.
  bool settle() {
    while (at_ < order_.size() && (ready_.empty() || !(low_[order_[at_]] > ready_.front().first)))
      evaluate(order_[at_++]);
    return !ready_.empty();
  }

  void evaluate(std::size_t i) {
    const double g = value_(i);
    if (!std::isfinite(g)) return;
    const std::pair<double, std::size_t> item{g, i};
    ready_.insert(std::lower_bound(ready_.begin(), ready_.end(), item), item);
  }

  const std::vector<double>& low_;
  Value value_;
  std::vector<std::size_t> order_;
  std::size_t at_ = 0;  // order_'s items evaluated so far
  std::vector<std::pair<double, std::size_t>> ready_;  // evaluated, not yet given, lowest first
};

// The items with the k lowest distinct values (ties of the k-th included), lowest first,
// as LowestFirst gives them.
template <class Value>
std::vector<std::pair<double, std::size_t>> lowest_values(const std::vector<double>& low, std::size_t k, Value&& value) {
  LowestFirst<Value&> lowest(low, value);
  std::vector<std::pair<double, std::size_t>> out;
  for (std::size_t distinct = 0; distinct < k;) {
    const auto x = lowest.next();
    if (!x) break;
    distinct += out.empty() || x->first != out.back().first;
    out.push_back(*x);
  }
  while (!out.empty() && lowest.next_at_most(out.back().first)) out.push_back(*lowest.next());
  return out;
}

}  // namespace kin::analysis
