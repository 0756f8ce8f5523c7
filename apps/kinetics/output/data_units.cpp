#include "output/data_units.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace kin::cli {
namespace {

constexpr std::string_view PROGRAMS_CONC = "mg/L";

bool starts(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "^N" at the front of `text` (N may be negative), or 1 where there is none.
std::optional<int> power_of(std::string_view& text) {
  if (text.empty() || text.front() != '^') return 1;
  text.remove_prefix(1);
  int n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || n == 0) return std::nullopt;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return n;
}

// "(umol/L)^2" where the unit is more than one word, "mM^2" where it is one.
std::string conc_power(const std::string& conc, int n) {
  if (n == 1) return conc;
  const bool word = std::all_of(conc.begin(), conc.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
  return (word ? conc : "(" + conc + ")") + "^" + std::to_string(n);
}

// The amount of a concentration unit: "umol" of "umol/L", the whole of "mM".
std::string amount_of(const std::string& conc) {
  const size_t slash = conc.find('/');
  return slash == std::string::npos ? conc : conc.substr(0, slash);
}

}  // namespace

std::optional<Dimension> dimension_of(const std::string& programs_unit) {
  std::string_view u = programs_unit;
  Dimension d;
  if (u == "mg/mg") {
    d.ratio = true;
    return d;
  }
  if (starts(u, "(mg/L)^")) {
    u.remove_prefix(6);
    std::optional<int> n = power_of(u);
    if (!n) return std::nullopt;
    d.conc = *n;
  } else if (starts(u, PROGRAMS_CONC)) {
    u.remove_prefix(PROGRAMS_CONC.size());
    d.conc = 1;
  } else if (starts(u, "1")) {
    u.remove_prefix(1);
  }
  if (starts(u, " h") || starts(u, "/h")) {
    const int sign = u.front() == '/' ? -1 : 1;
    u.remove_prefix(2);
    std::optional<int> n = power_of(u);
    if (!n) return std::nullopt;
    d.time = sign * *n;
  }
  if (!u.empty() || (d.conc == 0 && d.time == 0 && programs_unit != "1")) return std::nullopt;
  return d;
}

std::string unit_in(const std::string& programs_unit, const DataUnits& units) {
  const std::optional<Dimension> d = dimension_of(programs_unit);
  if (!d) return programs_unit;
  if (d->ratio) return units.conc == PROGRAMS_CONC ? programs_unit : amount_of(units.conc) + "/" + amount_of(units.conc);
  std::string text = d->conc == 0 ? "" : conc_power(units.conc, d->conc);
  const std::string time(to_string(units.time));
  const std::string per = std::abs(d->time) == 1 ? time : time + "^" + std::to_string(std::abs(d->time));
  if (d->time > 0) text += (text.empty() ? "" : " ") + per;
  if (d->time < 0) text += (text.empty() ? "1" : "") + ("/" + per);
  return text.empty() ? "1" : text;
}

double factor_in(const std::string& programs_unit, const DataUnits& units) {
  const std::optional<Dimension> d = dimension_of(programs_unit);
  if (!d || d->time == 0) return 1;
  // A rate per hour r is r * (hours per unit) per unit: the very factor the times were
  // converted with, so that rate * time is the same product as in the fit.
  return std::pow(hours_per(units.time), -d->time);
}

double time_in(double hours, const DataUnits& units) { return hours / hours_per(units.time); }

analysis::Result result_in(analysis::Result result, const analysis::ModelInfo& model, const DataUnits& units) {
  auto scale = [](std::optional<double>& v, double f) {
    if (v) *v *= f;
  };
  for (analysis::ParameterResult& p : result.parameters) {
    const double f = factor_in(p.unit, units);
    p.value *= f;
    scale(p.se, f);
    scale(p.profile.lower, f);
    scale(p.profile.upper, f);
    scale(p.profile_rsscrit.lower, f);
    scale(p.profile_rsscrit.upper, f);
    p.unit = unit_in(p.unit, units);
  }
  for (analysis::Combination& c : result.combinations) {
    const double f = factor_in(c.unit, units);
    c.value *= f;
    scale(c.interval.lower, f);
    scale(c.interval.upper, f);
    c.unit = unit_in(c.unit, units);
  }
  if (result.programs)
    for (size_t j = 0; j < result.programs->parameters.size() && j < model.units.size(); ++j)
      result.programs->parameters[j] *= factor_in(model.units[j], units);
  return result;
}

}  // namespace kin::cli
