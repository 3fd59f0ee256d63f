#pragma once
// Mesa's software renderer (llvmpipe) shades the frame's tiles on threads of its own, named "llvmpipe-0",
// "llvmpipe-1", ... Left to the system's scheduler, two of them often share one CPU for a whole frame while
// another of the process's CPUs idles; the frame then takes as long as one thread would. Holding the N-th thread
// to the N-th CPU the process may run on keeps them apart. The renderer hands out tiles from one queue, so a
// thread slowed by other work on its CPU only takes fewer tiles.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace fe {

struct NamedThread {
    long id = 0;        // the thread's id (a directory of /proc/self/task)
    std::string name;   // its name (comm)
};

// With many CPUs the scheduler does better left alone: it moves a thread off a CPU that other work has taken, which
// a held thread cannot leave.
constexpr std::size_t kMostCpusHeld = 4;

// The CPU each renderer thread among `threads` is held to: "llvmpipe-N" to cpus[N], wrapping round only where
// there are more threads than CPUs. Nothing for other threads, and nothing at all with fewer than two CPUs or
// more than kMostCpusHeld.
std::vector<std::pair<long, int>> rendererPlacement(const std::vector<NamedThread>& threads, const std::vector<int>& cpus);

// Holds this process's renderer threads as rendererPlacement says, over the CPUs it may run on; the number held
// (0 where there are none, as under a GPU driver, or on a system without per-thread affinity).
int holdRendererThreads();

}  // namespace fe
