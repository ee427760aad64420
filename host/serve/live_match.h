// live_match.h: the match being played. For each source whose current file
// is open and had a line lately, a child process runs the program's own
// `matches` over that one file (linked alone into a folder of its own) as
// often as asked; the players it gives make live.json and the scoreboard of
// live.html.
#ifndef BRINDLE_HOST_SERVE_LIVE_MATCH_H
#define BRINDLE_HOST_SERVE_LIVE_MATCH_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

typedef struct _GSubprocess GSubprocess;

namespace brindle {

// A source whose match is in progress, as the collector sees it.
struct LiveSource {
  std::string name;
  std::string file;  // the open file's path
};

// The "players" array of `matches FILE --format json` output for one
// file, exactly as written; false when the output holds no single match.
bool players_of_matches_json(const std::string &output, std::string *players);

// live.json: {"sources": [{"name", "file", "read_at", "players"}]}.
struct LiveRead {
  std::string name;
  std::string file;     // the file's base name
  int64_t read_at = 0;  // wall clock, seconds
  std::string players;  // the JSON array text
};
std::string live_json(const std::vector<LiveRead> &reads);
// live.html: each source's scoreboard, with the time it was read; the page
// loads `script` (relative to the site) to follow live.json.
std::string live_html(const std::vector<LiveRead> &reads, const std::string &site_title,
                      const std::string &script);

class LiveMatches {
 public:
  // `command(folder, name)` is the argv of a run over the file `name` of
  // `folder`; `ran` is told of each run that ended.
  LiveMatches(std::function<std::vector<std::string>(const std::string &, const std::string &)>
                  command,
              std::function<void()> ran);
  ~LiveMatches();
  LiveMatches(const LiveMatches &) = delete;
  LiveMatches &operator=(const LiveMatches &) = delete;

  // Starts a run for each of `sources` whose last one has ended; drops the
  // reads of sources no longer live.
  void refresh(const std::vector<LiveSource> &sources);
  bool running() const { return !reads_.empty() || !runs_.empty(); }
  std::vector<LiveRead> reads() const;
  // Waits for the runs under way.
  void wait();

  // For the child's callback.
  void run_ended(const std::string &name, GSubprocess *child, const std::string &output,
                 bool ok);

 private:
  struct Run {
    GSubprocess *child = nullptr;
    std::string folder;  // the temporary folder with the one link
    std::string file;
  };
  std::function<std::vector<std::string>(const std::string &, const std::string &)> command_;
  std::function<void()> ran_;
  std::map<std::string, Run> runs_;        // by source name
  std::map<std::string, LiveRead> reads_;  // by source name
  std::vector<std::string> live_names_;
};

}  // namespace brindle

#endif
