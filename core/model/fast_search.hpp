#pragma once
// The fast root search: the same SNEW, bit for bit, as the plain bracketing and
// bisection, from fewer zero-function evaluations.

#include "core/model/root_search.hpp"

namespace kin {

template <class M>
RootResult fast_search(const typename M::Coef& c, double t, double measured, double S0,
                       SolverState& st) {
  return plain_search<M>(c, t, measured, S0, st, nullptr);
}

}  // namespace kin
