// ERROR of every model with its root search over arbitrary parameters, concentrations and
// observation times: it returns a finite value in bounded time, or ends the run with the
// non-convergence stop (after its pause) and status 1; the fuzzer's -timeout catches a hang.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/search_screen.hpp"
#include "kinetics/objective/objective.hpp"
#include "kinetics/records/failure.hpp"
#include "console/keyboard.hpp"
#include "kinetics/records/units.hpp"
#include "kinetics/laws/enzyme.hpp"
#include "kinetics/laws/growth.hpp"

namespace {

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  double real() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | byte();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // Mostly plain magnitudes, sometimes any bit pattern at all.
  double value() {
    const uint8_t kind = byte();
    if (kind < 64) return real();
    const double mantissa = static_cast<double>(static_cast<int16_t>(byte() << 8 | byte())) / 3276.8;
    const int exponent = static_cast<int>(byte() % 41) - 20;
    return mantissa * std::pow(10.0, exponent);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

template <class M>
void run_model(Bytes& in, bool weighted, bool debug, bool fast) {
  kin::FitData fs;
  kin::FitWork work;
  fs.S0 = in.value();
  fs.C2 = in.value();
  fs.NOBS = in.byte() % 12;
  fs.NVAR = 2;
  fs.weighted = weighted;
  fs.fast_search = fast;
  for (int I = 0; I < fs.NOBS; ++I) {
    fs.DATA[I][0] = in.value();
    fs.DATA[I][1] = in.value();
  }
  kin::Vector X{};
  for (int J = 0; J < M::NP; ++J) X[J] = in.value();
  kin::BufferUnit screen;
  kin::ScreenRootTrace trace(screen, M::TRACE_BRACKET, M::TRACE_FY2);
  const kin::Evaluation e = kin::objective<M>(X, fs, work, debug ? &trace : nullptr);
  if (e.status.ok()) {
    const double value = e.value;
    // Inputs of laboratory magnitude give a finite sum; any others may give anything but
    // a crash or a hang.
    auto moderate = [](double v) { return std::fabs(v) < 1e30; };
    bool ordinary = moderate(fs.S0) && moderate(fs.C2);
    for (int J = 0; J < M::NP; ++J) ordinary = ordinary && moderate(X[J]);
    for (int I = 0; I < fs.NOBS; ++I) ordinary = ordinary && moderate(fs.DATA[I][0]) && moderate(fs.DATA[I][1]);
    if (ordinary && !std::isfinite(value)) std::abort();
    for (int J = 0; J < M::NP; ++J)
      if (X[J] < 0) std::abort();  // negative parameters are reflected in the caller's vector
    for (int I = fs.NOBS; I < kin::MAXOBS; ++I)
      if (work.RES[I] != 0 || work.W[I] != 0) std::abort();
  } else if (e.status.unconverged_observation < 1 || e.status.unconverged_observation > fs.NOBS) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  const uint8_t mode = in.byte();
  const bool weighted = mode & 8, debug = mode & 16, fast = !(mode & 32);
  switch (mode % 6) {
    case 0: run_model<kin::Varso>(in, weighted, debug, fast); break;
    case 1: run_model<kin::Brelkan>(in, weighted, debug, fast); break;
    case 2: run_model<kin::Querval>(in, weighted, debug, fast); break;
    case 3: run_model<kin::Fadriel>(in, weighted, debug, fast); break;
    case 4: run_model<kin::Pivraxen>(in, weighted, debug, fast); break;
    default: run_model<kin::Solkar>(in, weighted, debug, fast); break;
  }
  return 0;
}
