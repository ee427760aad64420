// live_match.cc: runs over the file of each match in progress, and the
// live pages made from them.
#include "host/serve/live_match.h"

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <json-glib/json-glib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "host/report/json_writer.h"
#include "host/report/report_text.h"
#include "host/site/html_text.h"
#include "host/platform/file_tree.h"

namespace brindle {

namespace {

// Turns each source's open file into a scoreboard by running a child process over it and keeping
// the last good answer. refresh() records which sources are live, drops the reads of the others
// and starts a child for each source without one; on_run_done() collects the child's output and
// hands it to run_ended(), which cuts out the players array and stores it in reads_. live_json()
// and live_html() then format such reads. The runs are driven by GLib's default main context, so
// results arrive only while it is being iterated.
constexpr char kPlayersMark[] = "\"players\": [";
constexpr char kEnd[] = "}\n]}\n";

// What a run carries to its callback; on_run_done() deletes it. The source goes by name, and the
// raw owner pointer means the LiveMatches must outlive its runs, which its destructor sees to by
// waiting.
struct Finished {
  LiveMatches *owner;
  std::string name;
};

void on_run_done(GObject *source, GAsyncResult *result, gpointer data) {
  Finished *finished = static_cast<Finished *>(data);
  GSubprocess *child = G_SUBPROCESS(source);
  GBytes *out = nullptr;
  GError *failure = nullptr;
  bool ok = g_subprocess_communicate_finish(child, result, &out, nullptr, &failure) != FALSE;
  std::string text;
  if (out != nullptr) {
    gsize size = 0;
    const char *bytes = static_cast<const char *>(g_bytes_get_data(out, &size));
    text.assign(bytes != nullptr ? bytes : "", size);
    g_bytes_unref(out);
  }
  if (failure != nullptr) g_error_free(failure);
  // The exit status may be asked for only when the child exited by itself and was not killed by a
  // signal, so the order of the tests matters.
  ok = ok && g_subprocess_get_if_exited(child) && g_subprocess_get_exit_status(child) == 0;
  finished->owner->run_ended(finished->name, child, text, ok);
  delete finished;
}

// "19:30:07" of a wall-clock time, local.
std::string clock_text(int64_t seconds) {
  GDateTime *time = g_date_time_new_from_unix_local(seconds);
  if (time == nullptr) return "";
  gchar *text = g_date_time_format(time, "%Y-%m-%d %H:%M:%S");
  std::string result = text != nullptr ? text : "";
  g_free(text);
  g_date_time_unref(time);
  return result;
}

std::string member_text(JsonObject *object, const char *name) {
  if (!json_object_has_member(object, name)) return "";
  JsonNode *node = json_object_get_member(object, name);
  if (JSON_NODE_HOLDS_NULL(node) || json_node_get_value_type(node) != G_TYPE_STRING) return "";
  const char *text = json_node_get_string(node);
  return text != nullptr ? text : "";
}

// A number member as the page shows it; "-" when absent or null.
std::string member_number(JsonObject *object, const char *name, bool *has = nullptr) {
  if (has != nullptr) *has = false;
  if (object == nullptr || !json_object_has_member(object, name)) return "-";
  JsonNode *node = json_object_get_member(object, name);
  if (!JSON_NODE_HOLDS_VALUE(node)) return "-";
  if (has != nullptr) *has = true;
  // Doubles are shown with one decimal and a point in every locale: 25.27 becomes "25.3". Whole
  // numbers stay as they are.
  if (json_node_get_value_type(node) == G_TYPE_DOUBLE) {
    char text[32];
    g_ascii_formatd(text, sizeof text, "%.1f", json_node_get_double(node));
    return text;
  }
  return std::to_string(json_node_get_int(node));
}

struct Row {
  std::string name;
  int64_t kills = 0;
  std::string cells;
};

// Each player's row is made as finished HTML first, and the kills are kept beside it for sorting.
// Text that does not parse, or whose root is not an array, gives no rows, so the page shows an
// empty table.
std::string scoreboard(const std::string &players) {
  JsonParser *parser = json_parser_new();
  std::string rows;
  std::vector<Row> table;
  if (json_parser_load_from_data(parser, players.data(), static_cast<gssize>(players.size()),
                                 nullptr) &&
      JSON_NODE_HOLDS_ARRAY(json_parser_get_root(parser))) {
    JsonArray *array = json_node_get_array(json_parser_get_root(parser));
    for (guint i = 0; i < json_array_get_length(array); i++) {
      JsonNode *node = json_array_get_element(array, i);
      if (!JSON_NODE_HOLDS_OBJECT(node)) continue;
      JsonObject *player = json_node_get_object(node);
      Row row;
      row.name = member_text(player, "display_name");
      if (row.name.empty()) row.name = member_text(player, "name");
      row.kills = json_object_has_member(player, "kills")
                      ? json_object_get_int_member(player, "kills")
                      : 0;
      JsonObject *detail = nullptr;
      if (json_object_has_member(player, "detail") &&
          JSON_NODE_HOLDS_OBJECT(json_object_get_member(player, "detail"))) {
        detail = json_object_get_object_member(player, "detail");
      }
      guint32 played = json_object_has_member(player, "time_played")
                           ? static_cast<guint32>(json_object_get_int_member(player, "time_played"))
                           : 0;
      std::string name = html_escape(visible_text(row.name.c_str()));
      row.cells = "<tr><th scope=\"row\">" + name + "</th><td>" +
                  member_number(player, "kills") + "</td><td>" + member_number(player, "deaths") +
                  "</td><td>" + member_number(player, "teamkills") + "</td><td>" +
                  member_number(player, "suicides") + "</td><td>" +
                  member_number(detail, "score") + "</td><td>" + format_duration(played) +
                  "</td><td>" + member_number(player, "skill_before") + "</td><td>" +
                  member_number(player, "skill_after") + "</td></tr>\n";
      table.push_back(std::move(row));
    }
  }
  g_object_unref(parser);
  // Most kills first; the stable sort leaves players with equal kills in the order of the array.
  std::stable_sort(table.begin(), table.end(),
                   [](const Row &a, const Row &b) { return a.kills > b.kills; });
  for (const Row &row : table) rows += row.cells;
  return rows;
}

}  // namespace

bool players_of_matches_json(const std::string &output, std::string *players) {
  // Strings cannot hold the mark: their quotes are escaped. The players are
  // the one match's last member.
  size_t at = output.find(kPlayersMark);
  // Leaves out the terminating zero, so kEnd counts as 5 characters. The size test comes before
  // the subtraction in compare(), which would wrap on a shorter output.
  size_t end_size = sizeof kEnd - 1;
  if (at == std::string::npos || output.size() < at + end_size ||
      output.compare(output.size() - end_size, end_size, kEnd) != 0 ||
      output.find(kPlayersMark, at + 1) != std::string::npos) {
    return false;
  }
  // The mark is 12 characters and sizeof counts the zero too, so 13 - 2 = 11 lands on its last
  // character. The array runs from there up to the 5 closing characters, which belong to the
  // match, the list around it and the outer object.
  size_t start = at + sizeof kPlayersMark - 2;  // at the '['
  *players = output.substr(start, output.size() - end_size - start);
  return true;
}

// The players text is pasted in as it is and must therefore already be valid JSON; name and file
// are quoted by append_json_string(). With no reads the result is {"sources": []} and a newline.
std::string live_json(const std::vector<LiveRead> &reads) {
  std::string out = "{\"sources\": [";
  for (size_t i = 0; i < reads.size(); i++) {
    const LiveRead &read = reads[i];
    out += i == 0 ? "\n" : ",\n";
    out += "{\"name\": ";
    append_json_string(&out, read.name.data(), read.name.size());
    out += ", \"file\": ";
    append_json_string(&out, read.file.data(), read.file.size());
    out += ", \"read_at\": " + std::to_string(read.read_at) + ", \"players\": " + read.players +
           "}";
  }
  out += reads.empty() ? "]}\n" : "\n]}\n";
  return out;
}

std::string live_html(const std::vector<LiveRead> &reads, const std::string &site_title,
                      const std::string &script) {
  std::string title = html_escape(visible_text(site_title.c_str()));
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"color-scheme\" content=\"light dark\">\n"
      "<title>Live · " + title + "</title>\n"
      "<link rel=\"icon\" href=\"favicon.svg\" type=\"image/svg+xml\">\n"
      "<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body data-root=\"\">\n"
      "<a class=\"skip\" href=\"#main\">Skip to content</a>\n"
      "<header class=\"top\">\n<a class=\"brand\" href=\"index.html\">" + title + "</a>\n"
      "<nav aria-label=\"Site\">\n<a href=\"index.html\">Leaderboard</a>\n"
      "<a href=\"matches.html\">Matches</a>\n</nav>\n</header>\n"
      "<main id=\"main\" data-live=\"live.json\">\n<h1>Live</h1>\n";
  if (reads.empty()) out += "<p class=\"none\" id=\"live-none\">No match is being played.</p>\n";
  for (const LiveRead &read : reads) {
    std::string name = html_escape(visible_text(read.name.c_str()));
    std::string file = html_escape(visible_text(read.file.c_str()));
    out += "<section class=\"live-source\" data-source=\"" + name + "\">\n<h2>" + name +
           "</h2>\n<dl class=\"facts\">\n<div><dt>File</dt><dd>" + file +
           "</dd></div>\n<div><dt>Read at</dt><dd class=\"read-at\">" +
           clock_text(read.read_at) + "</dd></div>\n</dl>\n<div class=\"scroll\">\n"
           "<table class=\"scoreboard\">\n<caption>Scoreboard of " + name + "</caption>\n"
           "<thead><tr><th scope=\"col\">Player</th><th scope=\"col\">Kills</th>"
           "<th scope=\"col\">Deaths</th><th scope=\"col\">Teamkills</th>"
           "<th scope=\"col\">Suicides</th><th scope=\"col\">Score</th>"
           "<th scope=\"col\">Played</th><th scope=\"col\">Skill before</th>"
           "<th scope=\"col\">Skill after</th></tr></thead>\n<tbody>\n" +
           scoreboard(read.players) + "</tbody>\n</table>\n</div>\n</section>\n";
  }
  out += "</main>\n";
  if (!script.empty()) out += "<script src=\"" + html_escape(script) + "\"></script>\n";
  out += "</body>\n</html>\n";
  return out;
}

LiveMatches::LiveMatches(
    std::function<std::vector<std::string>(const std::string &, const std::string &)> command,
    std::function<void()> ran)
    : command_(std::move(command)), ran_(std::move(ran)) {}

LiveMatches::~LiveMatches() { wait(); }

// The list of names replaces the former one before any run is started, so a run that ends later is
// judged by the newest list. A run of a source that is no longer live is not stopped; run_ended()
// discards its result.
void LiveMatches::refresh(const std::vector<LiveSource> &sources) {
  std::vector<std::string> names;
  for (const LiveSource &source : sources) names.push_back(source.name);
  live_names_ = names;
  for (auto at = reads_.begin(); at != reads_.end();) {
    if (std::find(names.begin(), names.end(), at->first) == names.end()) {
      at = reads_.erase(at);
    } else {
      ++at;
    }
  }
  for (const LiveSource &source : sources) {
    // One run per source at a time: a slow one makes its source sit out this refresh.
    if (runs_.count(source.name) > 0) continue;
    // The file alone in a folder, as a run over that one file reads it.
    GError *failure = nullptr;
    gchar *made = g_dir_make_tmp("brindle-live-XXXXXX", &failure);
    if (made == nullptr) {
      g_error_free(failure);
      continue;
    }
    Run run;
    run.folder = made;
    g_free(made);
    gchar *base = g_path_get_basename(source.file.c_str());
    run.file = base;
    g_free(base);
    if (symlink(source.file.c_str(), (run.folder + "/" + run.file).c_str()) != 0) {
      remove_tree(run.folder);
      continue;
    }
    std::vector<std::string> argv = command_(run.folder, run.file);
    std::vector<const gchar *> args;
    // The pointers borrow from argv, which must stay unchanged until the spawn; the null ends the
    // list.
    for (const std::string &arg : argv) args.push_back(arg.c_str());
    args.push_back(nullptr);
    GSubprocessLauncher *launcher = g_subprocess_launcher_new(
        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE));
    // A child that inherited this variable could send its own messages to the service manager in
    // the name of the server.
    g_subprocess_launcher_unsetenv(launcher, "NOTIFY_SOCKET");
    run.child = g_subprocess_launcher_spawnv(launcher, args.data(), &failure);
    g_object_unref(launcher);
    if (run.child == nullptr) {
      g_error_free(failure);
      remove_tree(run.folder);
      continue;
    }
    Finished *finished = new Finished{this, source.name};
    // runs_ holds the reference to the child that run_ended() releases. The callback comes from
    // the main loop and not from inside the call below, so the entry is in place before it can
    // arrive.
    runs_[source.name] = run;
    g_subprocess_communicate_async(run.child, nullptr, nullptr, on_run_done, finished);
  }
}

void LiveMatches::run_ended(const std::string &name, GSubprocess *child,
                            const std::string &output, bool ok) {
  auto found = runs_.find(name);
  if (found == runs_.end() || found->second.child != child) return;
  Run run = found->second;
  // The entry goes whatever the outcome, so that wait() can finish and the next refresh() may
  // start a new run. `run` is a copy because the folder and file are still needed.
  runs_.erase(found);
  remove_tree(run.folder);
  std::string players;
  bool live = std::find(live_names_.begin(), live_names_.end(), name) != live_names_.end();
  // A failed run or unusable output leaves the earlier read in place, so the page keeps the last
  // scoreboard with its older time.
  if (ok && live && players_of_matches_json(output, &players)) {
    LiveRead read;
    read.name = name;
    read.file = run.file;
    read.read_at = g_get_real_time() / G_USEC_PER_SEC;
    read.players = players;
    reads_[name] = read;
  }
  g_object_unref(child);
  if (ran_) ran_();
}

// The order is that of the last refresh(); a live source whose runs have not yet given players is
// left out.
std::vector<LiveRead> LiveMatches::reads() const {
  std::vector<LiveRead> out;
  for (const std::string &name : live_names_) {
    auto found = reads_.find(name);
    if (found != reads_.end()) out.push_back(found->second);
  }
  return out;
}

// Each turn blocks until something happens on the default context, so other callbacks attached
// there run too, and run_ended() empties runs_ from inside the loop.
void LiveMatches::wait() {
  while (!runs_.empty()) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace brindle
