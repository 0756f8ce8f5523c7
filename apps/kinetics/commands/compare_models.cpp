/*
 * Turns a set of fitted laws into a comparison: ranks and weights by AICc, a remark on laws that
 * leave parameters open, F tests of nested pairs, ties, and a note on the two growth laws.
 * compare() runs the steps on one vector, each adding to the entries or reading what earlier steps
 * left there. A law whose AICc is not finite stays in the list but is ranked last and takes no
 * part in the other judgements.
 */
#include "commands/compare_models.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "output/result_text.hpp"
#include "output/text_table.hpp"

namespace kin::cli {
namespace {

bool usable(const ComparedModel& m) { return std::isfinite(m.result.aicc); }

void count_determined(ComparedModel& m) {
  m.free = 0;
  m.determined = 0;
  for (const auto& p : m.result.parameters) {
    // Fixed parameters are not counted, so a law with nothing free has 0 of 0 and passes as fully
    // determined.
    if (p.fixed) continue;
    ++m.free;
    if (p.verdict == analysis::Verdict::determined) ++m.determined;
  }
}

// Laws that fit equally (to rounding) keep the order they were listed in.
double rank_key(const ComparedModel& m) { return std::round(m.result.aicc * 1e6); }

void rank_by_aicc(std::vector<ComparedModel>& models) {
  std::stable_sort(models.begin(), models.end(), [](const ComparedModel& a, const ComparedModel& b) {
    // Laws without a finite AICc go last and compare as equal among themselves, which keeps NaN
    // out of the ordering the sort depends on.
    if (usable(a) != usable(b)) return usable(a);
    // Rounded keys keep the ordering consistent, which a tolerance would not: 12.3456781 and
    // 12.3456784 both become 12345678 and count as equal.
    return usable(a) && rank_key(a) < rank_key(b);
  });
  for (size_t i = 0; i < models.size(); ++i) models[i].rank = static_cast<int>(i) + 1;
}

void weigh(std::vector<ComparedModel>& models) {
  double best = INFINITY;
  for (const auto& m : models) {
    if (usable(m)) best = std::min(best, m.result.aicc);
  }
  double total = 0;
  for (const auto& m : models) {
    // Taking off the best AICc first makes the largest term 1, so the total cannot underflow to 0.
    // For AICc 10 and 12 the terms are 1 and 0.368, the weights 0.731 and 0.269.
    if (usable(m)) total += std::exp(-(m.result.aicc - best) / 2);
  }
  for (auto& m : models) {
    if (usable(m)) m.akaike_weight = std::exp(-(m.result.aicc - best) / 2) / total;
  }
}

std::string listed(const std::vector<std::string>& items) {
  std::string text;
  // Three items read "a, b and c", two "a and b".
  for (size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return text;
}

// A model with undetermined parameters whose RSS beats every law the data determine
// wins by what they cannot check.
void mark(std::vector<ComparedModel>& models) {
  // The reference is the fully determined law with the lowest RSS, or null when there is none.
  const ComparedModel* reference = nullptr;
  for (const auto& m : models) {
    if (usable(m) && m.determined == m.free && (!reference || m.result.rss < reference->result.rss)) reference = &m;
  }
  for (auto& m : models) {
    if (!usable(m) || m.determined == m.free) continue;
    // In the fit's own verdicts: one-sided ones are bounded, not undetermined.
    std::vector<std::string> one_sided, undetermined, fixed;
    for (const auto& p : m.result.parameters) {
      if (p.fixed || p.verdict == analysis::Verdict::determined) continue;
      (p.verdict == analysis::Verdict::one_sided ? one_sided : undetermined).push_back(p.name);
    }
    std::vector<std::string> open;
    if (!one_sided.empty()) open.push_back(listed(one_sided) + " bounded on one side only");
    if (!undetermined.empty()) open.push_back(listed(undetermined) + " not determined");
    const std::string open_words = listed(open);
    for (const FixedByData& f : fixed_by_data(m.result)) fixed.push_back(f.expression);
    std::string only = fixed.empty() ? "" : fmt::format("; the data fix only {}", listed(fixed));
    // A law with open parameters that does not beat the reference's RSS gets no mark.
    if (reference && m.result.rss < reference->result.rss) {
      const std::string ratio = times_better(reference->result.rss, m.result.rss);
      const std::string& name = std::string(reference->assembly.problem.model->name);
      m.mark = ratio.empty() ? fmt::format("fits as well (RSS) as {}, the two equally good, and only with {}{}", name,
                                           open_words, only)
                             : fmt::format("fits {} better (RSS) than {}, but only with {}{}", ratio, name, open_words,
                                           only);
    } else if (!reference) {
      m.mark = fmt::format("{} by these data{}", open_words, only);
    }
  }
}

std::vector<NestedPair> nested_tests(const std::vector<ComparedModel>& models) {
  std::vector<NestedPair> pairs;
  for (const auto& simple : models) {
    for (const auto& rich : models) {
      const analysis::ModelInfo& r = *rich.assembly.problem.model;
      // Both orders of a pair are tried, since the limit is given only when the second law nests
      // the first. A limit that is not empty also means r.nests is set, as the test below needs.
      std::string limit = nesting_limit(simple.assembly.problem.model->name, r.name);
      if (limit.empty() || !usable(simple) || !usable(rich)) continue;
      NestedPair pair{std::string(simple.assembly.problem.model->name), std::string(rich.assembly.problem.model->name),
                      limit, {}};
      pair.test = analysis::extra_sum_of_squares(simple.result.rss, simple.result.p, rich.result.rss, rich.result.p,
                                                 rich.result.n, r.nests->boundary);
      pairs.push_back(pair);
    }
  }
  return pairs;
}

// Two laws with as many parameters and the same RSS are one family on these data (the two
// growth laws on one curve are: each is the other with its rate and constant rescaled).
std::vector<std::pair<std::string, std::string>> equal_fits(const std::vector<ComparedModel>& models) {
  std::vector<std::pair<std::string, std::string>> ties;
  for (size_t i = 0; i < models.size(); ++i) {
    for (size_t j = i + 1; j < models.size(); ++j) {
      const analysis::Result& a = models[i].result;
      const analysis::Result& b = models[j].result;
      if (!usable(models[i]) || !usable(models[j]) || a.p != b.p) continue;
      // The tolerance is relative, and <= lets two RSS of 0 tie. 2 and 2.000001 tie (1e-6 against
      // 2e-6); 2 and 2.00001 do not.
      if (std::abs(a.rss - b.rss) <= 1e-6 * std::max(a.rss, b.rss)) {
        ties.emplace_back(models[i].assembly.problem.model->name, models[j].assembly.problem.model->name);
      }
    }
  }
  return ties;
}

// The product YLD x KC of brelkan's optimum on one curve; none otherwise.
std::optional<double> yield_times_kc(const ComparedModel& m) {
  if (m.assembly.problem.model->name != "brelkan" || m.result.curves.size() != 1) return std::nullopt;
  double kc = 0, yld = 0;
  for (const auto& p : m.result.parameters) {
    if (p.name == "KC") kc = p.value;
    if (p.name == "YLD") yld = p.value;
  }
  // Written as !(x > 0) so that NaN is turned away along with 0, the value left when a parameter
  // is not found.
  if (!(kc > 0) || !(yld > 0)) return std::nullopt;
  return kc * yld;
}

// On one curve, brelkan's KC X + S is KC (X0 + YLD S0) + (1 - YLD KC) S: while YLD KC < 1
// that is varso's KS + S rescaled, so the two tie; at or above 1 varso has no match.
std::string growth_note(const std::vector<ComparedModel>& models) {
  bool varso = false;
  std::optional<double> product;
  for (const auto& m : models) {
    if (!usable(m)) continue;
    if (m.assembly.problem.model->name == "varso" && m.result.curves.size() == 1) varso = true;
    if (auto p = yield_times_kc(m)) product = p;
  }
  if (!varso || !product) return "";
  // YLD 0.5 with KC 1.2 gives 0.6, a tie; with KC 2 it gives exactly 1 and the second text.
  if (*product < 1)
    return fmt::format("On one curve varso and brelkan tie while brelkan's YLD x KC stays below 1 (here {}): "
                       "varso is then brelkan with KS = KC (X0 + YLD S0)/(1 - YLD KC) and Umax/(1 - YLD KC).",
                       sig(*product, 3));
  return fmt::format("brelkan's optimum has YLD x KC = {}, at or above 1, where varso has no match: on this curve "
                     "the two growth laws differ.",
                     sig(*product, 3));
}

}  // namespace

std::string times_better(double reference_rss, double rss) {
  // Keeps a zero RSS out of the division below.
  if (!(rss > 0)) return "infinitely";
  const double ratio = reference_rss / rss;
  std::string text = sig(ratio, 3);
  // The empty text tells mark() to call the two laws equally good.
  if (text == "1") return "";
  // At least two significant figures: "2.0", not "2".
  if (ratio < 10 && text.find('.') == std::string::npos && text.find('e') == std::string::npos)
    text = fmt::format("{:.1f}", ratio);
  return text + " times";
}

std::string nesting_limit(std::string_view simpler, std::string_view richer) {
  const analysis::ModelInfo* s = analysis::find_model(simpler);
  const analysis::ModelInfo* r = analysis::find_model(richer);
  if (!s || !r || !r->nests || r->nests->simpler != s->id) return "";
  return std::string(r->nests->limit);
}

Comparison compare(std::vector<ComparedModel> fitted) {
  // The counts must come first because mark() reads them, and ranking comes before the pair lists
  // so that these follow rank order. The vector is moved only after its last reader.
  for (auto& m : fitted) count_determined(m);
  rank_by_aicc(fitted);
  weigh(fitted);
  mark(fitted);
  Comparison c;
  c.nested = nested_tests(fitted);
  c.equal = equal_fits(fitted);
  c.growth_note = growth_note(fitted);
  c.models = std::move(fitted);
  return c;
}

}  // namespace kin::cli
