#pragma once
// A Nelder-Mead search of the tests' own, for objectives with kinks (the bisquare-weighted
// sum of squares) that a derivative-based minimiser would stop at.

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace kin::analysis::testing {

// Nelder-Mead on f of log-parameters from x, with the usual coefficients; restarted at
// its best point until a restart gains nothing.
inline std::vector<double> nelder_mead(const std::function<double(const std::vector<double>&)>& f, std::vector<double> x) {
  const std::size_t n = x.size();
  double best = f(x);
  for (int restart = 0; restart < 10; ++restart) {
    std::vector<std::vector<double>> s(n + 1, x);
    for (std::size_t i = 0; i < n; ++i) s[i + 1][i] += 0.2;
    std::vector<double> v(n + 1);
    for (std::size_t i = 0; i <= n; ++i) v[i] = f(s[i]);
    for (int it = 0; it < 2000; ++it) {
      std::vector<std::size_t> o(n + 1);
      for (std::size_t i = 0; i <= n; ++i) o[i] = i;
      std::sort(o.begin(), o.end(), [&](auto a, auto b) { return v[a] < v[b]; });
      if (v[o[n]] - v[o[0]] <= 1e-15 * std::fabs(v[o[0]])) break;
      std::vector<double> centre(n, 0);
      for (std::size_t k = 0; k < n; ++k)
        for (std::size_t i = 0; i < n; ++i) centre[i] += s[o[k]][i] / n;
      auto along = [&](double a) {
        std::vector<double> p(n);
        for (std::size_t i = 0; i < n; ++i) p[i] = centre[i] + a * (s[o[n]][i] - centre[i]);
        return p;
      };
      const std::vector<double> xr = along(-1);
      const double fr = f(xr);
      if (fr < v[o[0]]) {
        const std::vector<double> xe = along(-2);
        const double fe = f(xe);
        s[o[n]] = fe < fr ? xe : xr;
        v[o[n]] = std::min(fe, fr);
      } else if (fr < v[o[n - 1]]) {
        s[o[n]] = xr;
        v[o[n]] = fr;
      } else {
        const std::vector<double> xc = along(fr < v[o[n]] ? -0.5 : 0.5);
        const double fc = f(xc);
        if (fc < std::min(fr, v[o[n]])) {
          s[o[n]] = xc;
          v[o[n]] = fc;
        } else {
          for (std::size_t k = 1; k <= n; ++k) {
            for (std::size_t i = 0; i < n; ++i) s[o[k]][i] = s[o[0]][i] + 0.5 * (s[o[k]][i] - s[o[0]][i]);
            v[o[k]] = f(s[o[k]]);
          }
        }
      }
    }
    const std::size_t b = std::min_element(v.begin(), v.end()) - v.begin();
    if (!(v[b] < best * (1 - 1e-12))) break;
    best = v[b];
    x = s[b];
  }
  return x;
}

}  // namespace kin::analysis::testing
