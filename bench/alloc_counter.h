// Heap allocations made by the benchmark binary so far, so a benchmark can show that a steady
// step makes none. The counting operator new lives in alloc_counter.cpp, once for the binary.
#pragma once

#include <cstdint>

namespace bench {
uint64_t Allocations();
}
