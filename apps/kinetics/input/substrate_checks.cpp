// Data that cannot be substrate remaining, refused with what was seen and what to check;
// and a product curve P(t) read as the substrate it leaves, S = S0 - (P - P(0)).

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "input/input_rules.hpp"
#include "output/message_text.hpp"

namespace kin::cli {
namespace {

// A rise beyond this share of the largest value is more than the noise of a flat curve.
constexpr double RISE_SHARE = 0.05;
// Observations above S0 by more than this share of S0 are not scatter about it.
constexpr double ABOVE_S0_SHARE = 0.10;

std::string what(const RawCurve& raw) {
  return raw.column.empty() ? "concentrations" : "the values of column " + quoted_input(raw.column);
}

double mean_of(const std::vector<Observation>& rows, size_t first, size_t end) {
  double sum = 0;
  for (size_t i = first; i < end; ++i) sum += rows[i].c;
  return sum / static_cast<double>(end - first);
}

int line_of(const Observation& o) { return o.conc_line ? o.conc_line : o.line; }

}  // namespace

void product_to_substrate(RawCurve& raw, const std::string& path) {
  if (!raw.product) return;
  if (!raw.s0)
    throw InputError(path, 0, 0,
                     "--observe product needs S0, the substrate at the start: give --s0 or a line \"# s0 = V\"");
  // The product already there at time 0 (a blank, an offset) is not formed by the reaction.
  const double p0 = !raw.rows.empty() && raw.rows.front().t == 0 ? raw.rows.front().c : 0.0;
  for (Observation& o : raw.rows) {
    const double formed = o.c - p0;
    if (formed > *raw.s0)
      throw InputError(path, line_of(o), o.conc_column,
                       fmt::format("product {:g} (formed {:g} since time 0) is more than S0 = {:g}: S0 too small, "
                                   "or the product in another unit than S0?",
                                   o.c, formed, *raw.s0));
    o.c = std::max(0.0, *raw.s0 - formed);
  }
}

void check_substrate(const RawCurve& raw, double s0, const std::string& path) {
  const std::vector<Observation>& rows = raw.rows;
  if (rows.size() < 3) return;
  double largest = s0;
  for (const Observation& o : rows) largest = std::max(largest, o.c);
  const size_t third = std::max<size_t>(1, rows.size() / 3);
  const double early = mean_of(rows, 0, third), late = mean_of(rows, rows.size() - third, rows.size());
  const char* advice = raw.product ? "with --observe product the column must be the product formed"
                                    : "product formation or absorbance? this law fits substrate remaining: give "
                                      "--observe product for a product curve";
  if (late - early > RISE_SHARE * largest)
    throw InputError(path, 0, 0,
                     fmt::format("{} rise from {:g} to {:g} (lines {} to {}): {}", what(raw), rows.front().c,
                                 rows.back().c, line_of(rows.front()), line_of(rows.back()), advice));
  for (const Observation& o : rows)
    if (o.c > s0 * (1 + ABOVE_S0_SHARE))
      throw InputError(path, line_of(o), o.conc_column,
                       fmt::format("concentration {:g} is above S0 = {:g} ({}): S0 and the data in different units, "
                                   "or not substrate remaining? check S0 and the column",
                                   o.c, s0, raw.s0_source.empty() ? "as given" : "from " + raw.s0_source));
}

}  // namespace kin::cli
