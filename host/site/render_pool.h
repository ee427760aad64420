// render_pool.h: the threads the site's pages are rendered on.
#ifndef BRINDLE_HOST_SITE_RENDER_POOL_H
#define BRINDLE_HOST_SITE_RENDER_POOL_H

#include <functional>
#include <vector>

namespace brindle {

// Pages are rendered on one thread per processor, at most this many. With
// the long tables in parts every task is small, so each thread's malloc
// arena keeps a few megabytes (a 20,000-player site: 8 threads 423 MB at
// the peak, 15 threads 444 MB, and the pages took 3.05 s and 1.75 s).
constexpr unsigned kMostThreads = 16;

// Runs every task, on `threads` threads (this one among them), each taking
// the next task not yet taken. After a task returned false no further task
// starts. An exception of a task stops the others the same way and is thrown
// again here, once every thread has ended. Returns false when a task
// returned false.
bool run_pool(const std::vector<std::function<bool()>> &tasks, unsigned threads);

}  // namespace brindle

#endif
