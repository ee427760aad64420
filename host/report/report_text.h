// report_text.h: the text report, for a person at a terminal:
// a header with the run's totals, then ranked tables of players, weapons,
// maps, roles, weapon award holders and the most recent teamkills.
#ifndef BRINDLE_HOST_REPORT_TEXT_H
#define BRINDLE_HOST_REPORT_TEXT_H

#include <functional>
#include <string>

#include "host/observe/extras.h"
#include "host/report/ranking.h"
#include "host/report/run_scope.h"
#include "host_config.h"
#include "stats.h"

namespace brindle {

// A player's extra figures (extras.h).
using ExtrasOf = std::function<Extras(const PlayerStats *player)>;

struct TextReportOptions {
  const char *log_dir = "";
  // Log files the run read (their first line accepted), and the entries of
  // the directory it did not read, dot-names aside.
  unsigned files_read = 0;
  unsigned files_skipped = 0;
  // The last file the run read and the lines read from it; null when none.
  const char *last_file = nullptr;
  guint64 last_file_lines = 0;
  guint64 last_file_bytes = 0;
  // A run over several folders or a period: the header names the folders
  // (instead of log_dir) and the period.
  const RunScope *scope = nullptr;
  // Rows per table; 0 shows every row.
  unsigned top = 20;
  // Who is counted but not ranked besides the banned.
  RankingRules ranking;
  // A hint for the header (the run looked miscounted); empty for none.
  std::string hint;
  // A warning for the header (the same log read twice); empty for none.
  std::string warning;
  // The terminal's width in columns, which the tables are fitted to; 0 off
  // a terminal, where no cell is cut.
  size_t width = 0;
  // With log_dialect = source: each player's extra figures, whose assists
  // and damage the players' tables show; empty: not shown.
  ExtrasOf extras;
};

// The report of `stats` (not null). Every text taken from the logs is
// escaped for the terminal (see terminal_text.h); `config` is only read.
// Log text of any length is shown whole unless options.width asks to fit.
std::string render_text_report(const GameStats *stats, const HostConfig *config,
                               const TextReportOptions &options);

// `seconds` as h:mm:ss (hours not limited to two digits).
std::string format_duration(guint32 seconds);

}  // namespace brindle

#endif
