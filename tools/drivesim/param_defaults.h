// The drive's parameter set at the defaults of the program's descriptor tables, for a drive run
// in-process and from the command line alike. Needs the program's library (params/).
#pragma once

#include "params/pa_table.h"
#include "tools/drivesim/drivesim.h"

namespace drivesim {

// `options` with the descriptor tables' defaults as its parameter set, unless it has one already.
inline Options WithProgramDefaults(Options options) {
  if (options.parameterDefaults.empty())
    for (int reg = 0; reg < PARAM_REG_COUNT; ++reg) options.parameterDefaults.push_back(ParamDefault(reg));
  return options;
}

}  // namespace drivesim
