// progress_meter.cc: the progress thread and what it samples.
#include "host/progress/progress_meter.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "host/platform/error_stream.h"
#include "host/platform/host_layer.h"
#include "host/progress/line_counter.h"
#include "host/progress/open_files.h"

namespace brindle {

namespace {

constexpr std::chrono::milliseconds kTick(100);

// `text` cut to the terminal's width less one column, so it never wraps
// (a wrapped line could not be redrawn in place). The text is ASCII.
std::string fit_terminal(const std::string &text) {
  struct winsize size {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col < 2) return text;
  size_t width = size.ws_col - 1u;
  return text.size() > width ? text.substr(0, width) : text;
}

}  // namespace

// The log files of the run in the order the engine reads them (bytewise by
// name), with their sizes, the bytes before each, and their resolved paths.
struct ProgressMeter::Listing {
  std::vector<guint64> sizes;
  std::vector<guint64> before;  // before[i]: bytes of the files ahead of i
  guint64 total = 0;
  std::vector<std::string> paths;  // as listed: LOG_DIR and the name
};

std::chrono::milliseconds progress_delay() {
  const char *text = std::getenv("BRINDLE_PROGRESS_AFTER_MS");
  if (text != nullptr && g_ascii_isdigit(text[0])) {
    guint64 ms = g_ascii_strtoull(text, nullptr, 10);
    return std::chrono::milliseconds(std::min<guint64>(ms, 86400000));
  }
  return std::chrono::milliseconds(500);
}

ProgressMeter::ProgressMeter(ProgressStyle style, std::chrono::milliseconds delay)
    : style_(style), delay_(delay), start_(Clock::now()) {
  if (style_ == ProgressStyle::kNone) return;
  // Called on the engine's thread as it lists the log directory: only the
  // names and sizes are copied here, the paths are resolved by the thread.
  host_watch_listings([this](const std::string &folder, const std::vector<ListedFile> &files) {
    std::vector<ListedFile> sorted = files;
    std::sort(sorted.begin(), sorted.end(),
              [](const ListedFile &a, const ListedFile &b) { return a.name < b.name; });
    auto listing = std::make_shared<Listing>();
    for (size_t i = 0; i < sorted.size(); i++) {
      listing->before.push_back(listing->total);
      listing->sizes.push_back(sorted[i].size);
      listing->total += sorted[i].size;
      listing->paths.push_back(folder + G_DIR_SEPARATOR_S + sorted[i].name);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (listing_ == nullptr) listing_ = listing;
  });
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error &) {
    // No thread to spare: the run goes on without progress.
    host_watch_listings(nullptr);
    finished_ = true;
  }
}

ProgressMeter::~ProgressMeter() { finish(false); }

bool ProgressMeter::count_lines(const std::string &folder, HostConfig *config) {
  bool counting = counting_.start(folder, config);
  lines_known_.store(counting);
  return counting;
}

void ProgressMeter::run() {
  Clock::time_point tick = start_ + delay_;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_until(lock, tick, [this] { return stopping_; })) {
    lock.unlock();
    ProgressFigures figures;
    if (sample(false, &figures)) show(figures);
    lock.lock();
    // At most ten a second, even after a slow sample.
    tick += kTick;
    if (tick < Clock::now()) tick = Clock::now() + kTick;
  }
}

bool ProgressMeter::sample(bool completed, ProgressFigures *figures) {
  if (listing_seen_ == nullptr) {
    std::lock_guard<std::mutex> lock(mutex_);
    listing_seen_ = listing_;
  }
  const Listing *listing = listing_seen_.get();
  if (listing == nullptr) return false;
  if (!resolved_ready_) {
    resolved_ready_ = true;
    for (size_t i = 0; i < listing->paths.size(); i++) {
      std::string path = resolved_path(listing->paths[i]);
      if (!path.empty()) resolved_.emplace(path, i);
    }
  }
  ProgressFigures f = last_;
  f.files_total = listing->sizes.size();
  f.bytes_total = listing->total;
  size_t done = 0;
  guint64 bytes = 0;
  if (completed) {
    done = f.files_total;
    bytes = f.bytes_total;
  } else {
    OpenFile open = find_open_file(resolved_);
    if (open.found) {
      seen_open_ = true;
      last_open_ = open.index;
      done = open.index;
      bytes = listing->before[open.index] + std::min(open.position, listing->sizes[open.index]);
    } else if (seen_open_) {
      // Between two files: the last one seen open is read.
      done = last_open_ + 1;
      bytes = done < f.files_total ? listing->before[done] : f.bytes_total;
    }
  }
  // Never backwards: a descriptor's number may be reused while it is read.
  f.files_done = std::max(f.files_done, done);
  f.bytes_done = std::max(f.bytes_done, bytes);
  f.lines_known = lines_known_.load();
  f.lines = counting_.lines();
  f.seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  last_ = f;
  *figures = f;
  return true;
}

void ProgressMeter::show(const ProgressFigures &figures) {
  if (style_ == ProgressStyle::kRedrawn) {
    show_status_line(fit_terminal("brindle: " + progress_text(figures)));
    drawn_ = true;
    drawn_at_ = Clock::now();
    return;
  }
  // A line when a file was finished since the last one.
  if (figures.files_done > lines_written_) {
    lines_written_ = figures.files_done;
    report_info(progress_text(figures));
  }
}

void ProgressMeter::finish(bool completed) {
  if (style_ == ProgressStyle::kNone || finished_) return;
  finished_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  host_watch_listings(nullptr);
  Clock::time_point now = Clock::now();
  ProgressFigures figures;
  if (now - start_ >= delay_ && sample(completed, &figures)) {
    // The last figures, unless the line was drawn a moment ago.
    if (style_ == ProgressStyle::kLines || !drawn_ || now - drawn_at_ >= kTick) show(figures);
  }
  clear_status_line();
}

}  // namespace brindle
