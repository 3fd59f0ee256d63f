/*
 * Spreads the threads named "llvmpipe-N" over the CPUs the caller may run on, one CPU per thread.
 * On desktop Linux the thread names are read from /proc, rendererPlacement works out the pairs
 * without touching the system, and each pair is then applied; elsewhere nothing is done and the
 * count is 0.
 */
#include "frontend/renderer_threads.h"

#include <cctype>
#include <cstdlib>

#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
#include <dirent.h>
#include <sched.h>
#include <sys/types.h>

#include <fstream>
#define SPLASH_THREAD_AFFINITY 1
#endif

namespace fe {

namespace {
// N of "llvmpipe-N"; -1 for any other name.
int rendererIndex(const std::string& name) {
    static const std::string prefix = "llvmpipe-";
    // At most four digits are accepted, so the number stays below 10000 and cannot overflow.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0) return -1;
    int n = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}
}  // namespace

std::vector<std::pair<long, int>> rendererPlacement(const std::vector<NamedThread>& threads, const std::vector<int>& cpus) {
    std::vector<std::pair<long, int>> out;
    if (cpus.size() < 2 || cpus.size() > kMostCpusHeld) return out;
    for (const NamedThread& t : threads) {
        int n = rendererIndex(t.name);
        // With cpus {2, 3, 6}, "llvmpipe-4" gets index 4 % 3 = 1, so CPU 3; numbers beyond the
        // list wrap around.
        if (n >= 0) out.emplace_back(t.id, cpus[static_cast<size_t>(n) % cpus.size()]);
    }
    return out;
}

int holdRendererThreads() {
#ifdef SPLASH_THREAD_AFFINITY
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    std::vector<NamedThread> threads;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* e = readdir(dir)) {
            // Skips "." and "..", leaving the thread ids.
            if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
            NamedThread t;
            t.id = std::atol(e->d_name);
            // If the thread has ended meanwhile, its name stays empty and rendererPlacement passes
            // over it.
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::getline(comm, t.name);
            threads.push_back(std::move(t));
        }
        closedir(dir);
    }
    int held = 0;
    for (auto [id, cpu] : rendererPlacement(threads, cpus)) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        // Only threads that accepted the new mask are counted.
        if (sched_setaffinity(static_cast<pid_t>(id), sizeof one, &one) == 0) ++held;
    }
    return held;
#else
    return 0;
#endif
}

}  // namespace fe
