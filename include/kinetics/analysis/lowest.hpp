#pragma once
// The lowest few of values that each cost an evaluation, where a lower bound of each is
// cheap: the items are evaluated in the order of their bounds, and the rest left out once
// the next bound lies above the k-th lowest distinct value found, since none of them can
// come before it.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace kin::analysis {

// low[i] <= value(i) for every item (-infinity where nothing is known); value(i) may be
// non-finite. Returns (value, i) for the items evaluated whose value is finite, lowest
// first, equal values in the order of i: its entries up to the k-th distinct value are
// those of every item's, so ranked. With no bound known every item is evaluated.
template <class Value>
std::vector<std::pair<double, std::size_t>> lowest_values(const std::vector<double>& low, std::size_t k, Value&& value) {
  std::vector<std::size_t> order(low.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return low[a] < low[b]; });
  std::vector<std::pair<double, std::size_t>> out;
  std::vector<double> lowest;  // distinct, in increasing order, at most k
  for (const std::size_t i : order) {
    if (k > 0 && lowest.size() == k && low[i] > lowest.back()) break;
    const double g = value(i);
    if (!std::isfinite(g)) continue;
    out.emplace_back(g, i);
    const auto at = std::lower_bound(lowest.begin(), lowest.end(), g);
    if (at != lowest.end() && *at == g) continue;
    lowest.insert(at, g);
    if (lowest.size() > k) lowest.pop_back();
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace kin::analysis
