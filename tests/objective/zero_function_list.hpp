#pragma once
// The six zero functions, for the tests that cover every model: each with its program's
// name and its place in the list.

#include <tuple>

#include "kinetics/laws/enzyme.hpp"
#include "kinetics/laws/growth.hpp"

namespace kin::test {

template <class M>
struct ZeroFunctionOf {
  using Zero = M;
  const char* name;
  int index;
};

inline constexpr auto ZERO_FUNCTIONS =
    std::tuple{ZeroFunctionOf<Varso>{"VARSO", 0},       ZeroFunctionOf<Brelkan>{"BRELKAN", 1},
               ZeroFunctionOf<Querval>{"QUERVAL", 2},   ZeroFunctionOf<Fadriel>{"FADRIEL", 3},
               ZeroFunctionOf<Pivraxen>{"PIVRAXEN", 4}, ZeroFunctionOf<Solkar>{"SOLKAR", 5}};

// Calls f(z) for each of the six in order; the zero function is z's template argument.
template <class F>
void for_each_zero_function(F f) {
  std::apply([&](const auto&... z) { (f(z), ...); }, ZERO_FUNCTIONS);
}

}  // namespace kin::test
