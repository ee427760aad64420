// progress_meter.h: the progress of one engine run on standard error. A
// thread wakes every 100 ms once the run has gone on for a while and shows
// the files and bytes read, the lines per second and the time left: redrawn
// in place on a terminal, elsewhere as a line whenever a file was finished
// since the last wake.
//
// It reads no state of the plug-ins: the files and their sizes come from
// the host's listing of the log directory (host_watch_listings), how far
// the run has come from the offset of the log file it has open (the
// descriptor table, open_files.h), and the line count from a module that
// stands in for the parser and only counts (line_counter.h).
#ifndef BRINDLE_HOST_PROGRESS_METER_H
#define BRINDLE_HOST_PROGRESS_METER_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "host/progress/line_counter.h"
#include "host/progress/progress_text.h"

namespace brindle {

enum class ProgressStyle { kNone, kRedrawn, kLines };


// How long a run goes on before progress shows: half a second, or the
// milliseconds in the environment variable BRINDLE_PROGRESS_AFTER_MS (for
// the tests, whose runs are shorter).
std::chrono::milliseconds progress_delay();

class ProgressMeter {
 public:
  // Starts watching the host's listings and the thread; the run should
  // begin right after. One meter per process at a time.
  ProgressMeter(ProgressStyle style, std::chrono::milliseconds delay);
  // Stops as finish(false) would.
  ~ProgressMeter();
  ProgressMeter(const ProgressMeter &) = delete;
  ProgressMeter &operator=(const ProgressMeter &) = delete;

  // Counts the run's lines (line_counter.h) for the lines per second; call
  // it after any observers were installed into *config. When that fails
  // the run goes on and progress shows no lines per second. Returns false
  // then.
  bool count_lines(const std::string &folder, HostConfig *config);

  // After the run: `completed` when the engine read the whole listing.
  // Stops the thread; once progress was due, shows the last figures (as
  // the remaining lines, or drawn) and then clears the drawn line.
  void finish(bool completed);

 private:
  struct Listing;
  using Clock = std::chrono::steady_clock;

  void run();
  // The figures now; false while the log directory has not been listed.
  bool sample(bool completed, ProgressFigures *figures);
  void show(const ProgressFigures &figures);

  const ProgressStyle style_;
  const std::chrono::milliseconds delay_;
  const Clock::time_point start_;
  std::atomic<bool> lines_known_{false};  // set after the thread started
  LineCounting counting_;  // stops counting when the meter goes

  std::mutex mutex_;  // guards listing_ and stopping_
  std::condition_variable wake_;
  std::shared_ptr<const Listing> listing_;
  bool stopping_ = false;
  bool finished_ = false;

  // The progress thread's own (and finish's, after the join).
  std::shared_ptr<const Listing> listing_seen_;
  std::unordered_map<std::string, size_t> resolved_;  // resolved path -> index
  bool resolved_ready_ = false;
  ProgressFigures last_;
  bool seen_open_ = false;
  size_t last_open_ = 0;
  size_t lines_written_ = 0;  // files done at the last line written
  bool drawn_ = false;
  Clock::time_point drawn_at_;

  std::thread thread_;
};

}  // namespace brindle

#endif
