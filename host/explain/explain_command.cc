// explain_command.cc: brindle explain PLAYER: the report's run with the
// rating watched, then every change of PLAYER's rating as text or JSON.
#include "host/explain/explain_command.h"

#include "host/explain/explain_render.h"
#include "host/explain/explanation.h"
#include "host/explain/suggestions.h"
#include "host/platform/error_stream.h"
#include "host/report/report_output.h"
#include "host/text/terminal_text.h"

#include <unistd.h>

namespace brindle {

namespace {

std::string safe_text(const std::string &text) { return terminal_safe(text.data(), text.size()); }

// `brindle: no player "X" in LOG_DIR; did you mean "A", "B" or "C"?`, a
// key that is an id followed by the player's name: `"ID" (NAME)`.
void report_unknown_player(const Session &session, const std::vector<KeyCandidate> &keys) {
  std::string message =
      "no player \"" + terminal_safe(session.options.player.data(), session.options.player.size()) +
      "\" in " + terminal_safe(folders_read(session).c_str());
  std::vector<KeyCandidate> near = suggest_keys(keys, session.options.player);
  for (size_t i = 0; i < near.size(); i++) {
    const KeyCandidate &c = near[i];
    message += i == 0 ? "; did you mean " : i + 1 == near.size() ? " or " : ", ";
    message += "\"" + terminal_safe(c.key.data(), c.key.size()) + "\"";
    if (!c.name.empty()) message += " (" + terminal_safe(c.name.data(), c.name.size()) + ")";
  }
  if (!near.empty()) message += "?";
  report_error("%s", message.c_str());
}

}  // namespace

int run_explain_command(Session *session) {
  Engine engine;
  if (!bind_engine(*session, &engine)) return kExitUsage;
  const Options &options = session->options;
  // The session's observers call the collector during run_engine only.
  ExplainCollector collector(options.player, options.top_given ? options.top : 0);
  collector.subscribe_to(&session->observers);
  GameStats *stats = run_engine(session, engine);
  if (stats == nullptr) return kExitNoReport;
  Explanation explanation;
  bool found = collector.finish(stats, &explanation);
  if (!found) {
    // Keyed by id, a name that one player used names that player: its
    // changes are gathered in a second run, by its key.
    std::vector<std::string> named = keys_named(stats, &session->config, options.player);
    if (named.size() == 1) {
      session->explain_key = named[0];
    } else if (named.size() > 1) {
      std::string message = "\"" + safe_text(options.player) + "\" is a name of " +
                            std::to_string(named.size()) + " players; give one's identifier:";
      for (size_t i = 0; i < named.size(); i++) {
        message += (i == 0 ? " \"" : i + 1 == named.size() ? " or \"" : ", \"") +
                   safe_text(named[i]) + "\"";
      }
      report_error("%s", message.c_str());
    } else {
      report_unknown_player(*session, key_candidates(stats, &session->config));
    }
  }
  engine.release(&session->config, stats);
  if (!found) return kExitNoReport;
  size_t width = options.output_path.empty() ? terminal_columns(STDOUT_FILENO) : 0;
  std::string text = options.format == ReportFormat::kJson
                         ? render_explain_json(explanation)
                         : render_explain_text(explanation, width);
  std::string error;
  if (!write_report(text, options.output_path, &error)) {
    report_error("%s", error.c_str());
    return kExitNoReport;
  }
  return kExitReport;
}

}  // namespace brindle
