// Frame times as the backends report them at the end of a run (--fps-report on the desktop, the
// page's frame report in the browser).
#pragma once

#include <string>
#include <vector>

namespace backend {

// The value at fraction `p` (0..1) of the sorted values, nearest rank; 0 when there are none.
double Percentile(std::vector<double> values, double p);

// "frame work ms: mean X, median Y, p99 Z, max W; draw calls mean A, max B"; empty without frames.
std::string FrameWorkReport(const std::vector<double>& workMs, const std::vector<int>& drawCalls);

}  // namespace backend
