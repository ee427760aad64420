// render_pool.cc: a pool of threads over a list of tasks, each thread
// taking the next task not yet taken.
#include "host/site/render_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace brindle {

bool run_pool(const std::vector<std::function<bool()>> &tasks, unsigned threads) {
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::exception_ptr thrown;
  auto work = [&] {
    while (!stop.load(std::memory_order_relaxed)) {
      size_t index = next.fetch_add(1, std::memory_order_relaxed);
      if (index >= tasks.size()) return;
      try {
        if (!tasks[index]()) stop.store(true, std::memory_order_relaxed);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!thrown) thrown = std::current_exception();
        stop.store(true, std::memory_order_relaxed);
      }
    }
  };
  std::vector<std::thread> pool;
  size_t wanted = std::min<size_t>(threads, tasks.size());
  for (size_t i = 1; i < wanted; i++) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error &) {
      break;  // no more threads to be had: the ones running do the work
    }
  }
  work();
  for (std::thread &thread : pool) thread.join();
  if (thrown) std::rethrow_exception(thrown);
  return !stop.load();
}

}  // namespace brindle
