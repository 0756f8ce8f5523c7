#pragma once
// Where a batch's time goes: with KINETICS_BATCH_PHASES set (to anything), each phase's
// end on standard error with the wall-clock time since the batch began and the process's
// CPU time, so a serial part shows as wall time that CPU time does not multiply. Off by
// default.

namespace kin::cli {

void batch_phase(const char* what);

}  // namespace kin::cli
