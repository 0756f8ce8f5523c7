/*
 * Names a minimiser's stop reason for people to read, as views of string literals that stay valid
 * for the whole run; a value outside the enumeration reads as not evaluable.
 */
#include "kinetics/analysis/minimiser.hpp"

namespace kin::analysis {

std::string_view to_string(StopReason s) {
  switch (s) {
    case StopReason::running: return "running";
    case StopReason::small_step: return "small step";
    case StopReason::small_decrease: return "small decrease";
    case StopReason::no_decrease_possible: return "no decrease possible";
    case StopReason::linear_solve_failed: return "linear solve failed";
    case StopReason::damping_overflow: return "damping overflow";
    case StopReason::iteration_limit: return "iteration limit";
    case StopReason::not_evaluable: return "not evaluable";
  }
  return "not evaluable";
}

}  // namespace kin::analysis
