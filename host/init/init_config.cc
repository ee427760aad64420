// init_config.cc: the survey of a log folder and the configuration made
// from it.
#include "host/init/init_config.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

#include "host/listing/duplicates.h"
#include "host/session/settings.h"
#include "host/text/text_format.h"

namespace brindle {

namespace {

// Reads each log in a folder and turns what it finds into a configuration text, with a reason for
// each choice. survey_logs() adds to a LogSurvey: it sorts the names, sets files apart by their
// first line and hands each line of a log to one Reading, which reuses its buffers.
// init_configuration() only reads the finished survey: it gathers chosen values by group and key,
// then walks the example, putting in chosen values and commenting out the other keys. The survey
// has to be complete first, including the servers its caller fills in, since those replace
// log_dir.
const char kBom[] = "\xEF\xBB\xBF";

struct DirCloser {
  void operator()(GDir *dir) const { g_dir_close(dir); }
};
// unique_ptr calls its deleter only for a non-null pointer, so a file that was never opened does
// not reach fclose, which takes no null.
struct FileCloser {
  void operator()(FILE *file) const { std::fclose(file); }
};

// The event record and the token copy that parse_player may cut.
class Reading {
 public:
  // The token strings are allocated once and reused for every line of every file; they must exist
  // before the first parse_line.
  Reading() : copy_(g_string_sized_new(64)) {
    for (GString *&token : event_.tokens) token = g_string_sized_new(32);
  }
  ~Reading() {
    for (GString *token : event_.tokens) g_string_free(token, TRUE);
    g_string_free(copy_, TRUE);
  }
  // The object owns raw GString pointers that the destructor frees, so a copy would free them
  // twice.
  Reading(const Reading &) = delete;
  Reading &operator=(const Reading &) = delete;

  // A new file begins.
  void file() { rounds_ = false; }
  bool rounds() const { return rounds_; }

  // Counts one line and gathers the round marker, account tokens, names per id and bots it shows.
  // The standard-format test comes before the early return because a position group counts even in
  // a line the parser turns down.
  void line(const ParserFunctions &parser, HostConfig *config, const char *text,
            LogSurvey *survey) {
    survey->lines++;
    int parsed = parser.parse_line(text, &event_, config);
    if (is_standard_format_line(text, parsed, &event_)) survey->standard_lines++;
    if (parsed == 0) return;
    if (event_.code == EVENT_ROUND_MARKER && event_.token_count > 1 &&
        std::strcmp(event_.tokens[1]->str, "Round_Start") == 0) {
      // Stays set until file() is called, so one marker anywhere marks the whole log.
      rounds_ = true;
    }
    // token_count is held to the size of the tokens array, so a larger count cannot index past it.
    guint32 count = std::min<guint32>(event_.token_count, PARSED_EVENT_TOKENS);
    for (guint32 i = 0; i < count; i++) {
      const GString *token = event_.tokens[i];
      // Only a token that ends in '>' can be a player with its bracketed fields; the others are
      // spared the copy and the parse.
      if (token->len == 0 || token->str[token->len - 1] != '>') continue;
      // parse_player works on the copy, so the event's own token stays whole. The fields of ref
      // are used before the next token overwrites copy_.
      g_string_assign(copy_, "");
      g_string_append_len(copy_, token->str, static_cast<gssize>(token->len));
      PlayerRef ref{};
      if (parser.parse_player(copy_, &ref, config) != 1 || ref.name == nullptr) continue;
      survey->accounts.count(ref.name);
      std::string name = ref.name;
      PlatformSplit split;
      bool bot = false;
      if (find_platform_split(ref.name, &split)) {
        // The split holds offsets into ref.name. For "Kenji<7><BOT>" the name is cut at 5 to
        // "Kenji", and with brackets at 8 and 12 the id is the 12 - 8 - 1 = 3 bytes "BOT".
        name.resize(split.uid_open);
        std::string id(ref.name + split.id_open + 1, split.last - split.id_open - 1);
        bot = id == "BOT";
        if (bot) survey->bot_tokens++;
        // Placeholder ids are left out, as they would gather unrelated names under one id and
        // distort the shared-id test in init_configuration().
        if (!is_placeholder_id(id.c_str()) && !name.empty()) survey->names_by_id[id].insert(name);
      }
      // The team marks a bot even when its token has no id to split off.
      if (ref.team != nullptr && std::strcmp(ref.team, "NOTEAMBOT") == 0) bot = true;
      if (bot && !name.empty()) survey->bots.insert(name);
    }
  }

 private:
  ParsedEvent event_{};
  GString *copy_;
  bool rounds_ = false;
};

// How many months `time` lies back from `now` in the parser's count: the
// months within a year, years not compared.
guint32 months_back(gint32 time, std::time_t now) {
  // Only calendar months count: a December log read in January gives (0 - 11 + 12) % 12 = 1, and
  // one 14 months old gives 2. The added 12 keeps the difference from going negative. The result
  // lies in 0 to 11, and is 0 when a time cannot be converted.
  std::time_t then = time;
  struct tm log_local, today;
  if (localtime_r(&then, &log_local) == nullptr || localtime_r(&now, &today) == nullptr) return 0;
  return static_cast<guint32>((today.tm_mon - log_local.tm_mon + 12) % 12);
}

// Checks the index against both the count and the array size, so callers may ask for a token the
// line does not have.
bool token_is(const ParsedEvent *event, guint32 index, const char *text) {
  return index < event->token_count && index < PARSED_EVENT_TOKENS &&
         std::strcmp(event->tokens[index]->str, text) == 0;
}

// A signed decimal integer at `p`; returns the byte after it or null.
const char *integer_at(const char *p) {
  // A lone minus sign, a plus sign or an empty string is no integer; at a decimal point it stops,
  // and the caller then refuses the byte it finds there.
  if (*p == '-') p++;
  if (!g_ascii_isdigit(*p)) return nullptr;
  while (g_ascii_isdigit(*p)) p++;
  return p;
}

// `" [X Y Z] ` at `p`.
bool position_group_at(const char *p) {
  // Matches for example `" [12 -40 8] `: single spaces between the numbers, a bracket right after
  // the third and a space after that. A line that ends early fails at its null byte, so nothing is
  // read beyond it.
  if (std::strncmp(p, "\" [", 3) != 0) return false;
  p += 3;
  for (int i = 0; i < 3; i++) {
    p = integer_at(p);
    if (p == nullptr || *p != (i < 2 ? ' ' : ']')) return false;
    p++;
  }
  return *p == ' ';
}

// The carriage return is trimmed too, so an example with CRLF line ends gives the same groups and
// keys.
std::string trim(const std::string &text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// A value as a key file writes it (escaped), through GLib's own writer.
std::string key_file_text(const std::string &value) {
  // Sets the value in a throwaway key file and reads it back raw, which leaves GLib's escapes in
  // place, such as those for backslashes and leading spaces.
  GKeyFile *file = g_key_file_new();
  g_key_file_set_string(file, "g", "k", value.c_str());
  gchar *raw = g_key_file_get_value(file, "g", "k", nullptr);
  std::string out = raw != nullptr ? raw : "";
  g_free(raw);
  g_key_file_free(file);
  return out;
}

// As key_file_text(), for a list: GLib also escapes a ';' inside an item, so the item does not
// fall apart when read back.
std::string key_file_list(const std::vector<std::string> &items) {
  GKeyFile *file = g_key_file_new();
  std::vector<const gchar *> pointers;
  for (const std::string &item : items) pointers.push_back(item.c_str());
  g_key_file_set_string_list(file, "g", "k", pointers.data(), pointers.size());
  gchar *raw = g_key_file_get_value(file, "g", "k", nullptr);
  std::string out = raw != nullptr ? raw : "";
  g_free(raw);
  g_key_file_free(file);
  // GLib ends every item with the separator; the last one is not needed.
  if (!out.empty() && out.back() == ';') out.pop_back();
  return out;
}

// A whole of zero is answered before the division; 1 of 3 gives "33.3 %".
std::string percent(guint64 part, guint64 whole) {
  return whole == 0 ? std::string("0 %")
                    : format_text("%.1f %%", 100.0 * static_cast<double>(part) /
                                                 static_cast<double>(whole));
}

std::string joined(const std::set<std::string> &names) {
  std::string out;
  for (const std::string &name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

}  // namespace

bool is_standard_format_line(const char *line, int parsed, const ParsedEvent *event) {
  // A time prefix such as "L 12/24/2026 - 07:30:00: " is 25 bytes long, so the search for quotes
  // starts behind it; the length test keeps the start inside the line.
  if (std::strlen(line) > 25) {
    for (const char *p = std::strchr(line + 25, '"'); p != nullptr; p = std::strchr(p + 1, '"')) {
      if (position_group_at(p)) return true;
    }
  }
  // The tokens are looked at only when the parser took the line, as the event is reused from line
  // to line.
  if (parsed == 0) return false;
  // The trailing space belongs to the token, so a quoted word "triggered" without it does not
  // match. For a line that begins with "Team " the verb is looked for one token later.
  if (token_is(event, 1, "triggered ") || token_is(event, 1, "attacked ")) return true;
  return event->token_count > 2 && std::strncmp(event->tokens[0]->str, "Team ", 5) == 0 &&
         token_is(event, 2, "triggered ");
}

// Adds to *survey without resetting it, so run_init_command can call it once per server folder and
// sum the figures. The highest time seen is kept per call, so files of different folders are not
// compared. On false, *error is set and *survey is untouched.
bool survey_logs(const ParserFunctions &parser, const HostConfig *config,
                 const std::string &log_dir, std::time_t now, LogSurvey *survey,
                 std::string *error) {
  GError *failure = nullptr;
  std::unique_ptr<GDir, DirCloser> dir(g_dir_open(log_dir.c_str(), 0, &failure));
  if (dir == nullptr) {
    *error = failure->message;
    g_error_free(failure);
    return false;
  }
  std::vector<std::string> names;
  for (const gchar *name; (name = g_dir_read_name(dir.get())) != nullptr;) {
    if (name[0] != '.') names.push_back(name);
  }
  // Directory order is arbitrary. The sort makes the result repeatable and gives out_of_order its
  // meaning, a file against those named before it.
  std::sort(names.begin(), names.end());
  // Whether a file is a log is told apart from its age: any age passes.
  HostConfig any_age = *config;
  // 11 is the most a month count modulo 12 can reach, so no file fails for its age; the survey
  // only records the age.
  any_age.max_log_age_months = 11;
  std::vector<std::string> paths;
  for (const std::string &name : names) {
    gchar *path = g_build_filename(log_dir.c_str(), name.c_str(), nullptr);
    paths.emplace_back(path);
    g_free(path);
  }
  // The groups hold indexes into paths, which was filled in the order of names, so the same index
  // finds the name.
  for (const std::vector<size_t> &group : identical_files(paths)) {
    survey->duplicates.emplace_back();
    for (size_t i : group) survey->duplicates.back().push_back(names[i]);
  }
  Reading reading;
  gint32 latest = G_MININT32;
  for (const std::string &name : names) {
    gchar *path = g_build_filename(log_dir.c_str(), name.c_str(), nullptr);
    bool regular = g_file_test(path, G_FILE_TEST_IS_REGULAR) != FALSE;
    if (!regular && g_file_test(path, G_FILE_TEST_IS_DIR)) survey->subfolders.push_back(name);
    // Only regular files are opened, so a pipe in the folder cannot block the survey.
    std::unique_ptr<FILE, FileCloser> file(regular ? std::fopen(path, "rb") : nullptr);
    g_free(path);
    if (!regular) continue;
    survey->files++;
    // A line longer than 511 bytes arrives in pieces, and each piece goes through line() and is
    // counted by itself.
    char buffer[512];
    if (file == nullptr || std::fgets(buffer, sizeof buffer, file.get()) == nullptr) {
      survey->unread.emplace_back(name, file == nullptr ? "it cannot be opened" : "it is empty");
      continue;
    }
    // A byte-order mark, and comment lines before the first timed line,
    // are read past, as accept_partial_logs reads them.
    const char *first = std::strncmp(buffer, kBom, 3) == 0 ? buffer + 3 : buffer;
    bool comments = false;
    bool got = true;
    // When the file ends within its comments, got turns false and the file is filed as unread.
    while (got && first[0] == '#') {
      comments = true;
      got = std::fgets(buffer, sizeof buffer, file.get()) != nullptr;
      first = std::strncmp(buffer, kBom, 3) == 0 ? buffer + 3 : buffer;
    }
    gint32 time = -1;
    bool has_time = got && parser.parse_timestamp(first, &time, &any_age) != 0;
    // A full log must pass the parser's own test on its very first line, with no mark or comment
    // before it. Anything else with a time counts as partial, which is what later calls for
    // accept_partial_logs.
    if (got && !comments && first == buffer && parser.is_valid_log(first, &any_age) != 0) {
      survey->log_files++;
    } else if (has_time) {
      survey->partial_files++;
    } else {
      survey->unread.emplace_back(name, got ? "its first line is not a log line (it has no time "
                                              "prefix such as \"L 12/24/2026 - 07:30:00: \")"
                                            : "it holds comment lines only");
      continue;
    }
    if (has_time) {
      survey->months_back = std::max(survey->months_back, months_back(time, now));
      survey->timed_files++;
      // Compares with the highest time so far, not with the file just before: times 10, 30, 20, 25
      // count two files. The starting minimum keeps the first file from counting.
      if (time < latest) survey->out_of_order++;
      latest = std::max(latest, time);
    }
    reading.file();
    // The first timed line is already out of the file, so it is passed on here before the loop
    // reads the rest; comment lines before it are not counted.
    reading.line(parser, &any_age, first, survey);
    while (std::fgets(buffer, sizeof buffer, file.get()) != nullptr) {
      reading.line(parser, &any_age, buffer, survey);
    }
    if (reading.rounds()) survey->files_with_rounds++;
  }
  return true;
}

// Returns one wildcard pattern when the names share a tag, else the names themselves. "Bot_Anna"
// and "Bot_Kenji" give "Bot_*"; "Botan" and "Botox" share only letters and stay two names. Names
// that are not UTF-8 are dropped, as a key file cannot hold them.
std::vector<std::string> bot_patterns(const std::set<std::string> &bots) {
  std::vector<std::string> names;
  for (const std::string &name : bots) {
    if (g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
      names.push_back(name);
    }
  }
  // With one name, the whole name would count as the common prefix, so it is returned as it is.
  if (names.size() < 2) return names;
  // The set is sorted: the first and the last share what all share.
  const std::string &a = names.front(), &b = names.back();
  size_t common = 0;
  while (common < a.size() && common < b.size() && a[common] == b[common]) common++;
  // A prefix that ends in a separator ("Bot_", "[BOT] ") marks a tag, not
  // just names that happen to begin alike.
  while (common > 0 && g_ascii_isalnum(a[common - 1])) common--;
  std::string prefix = a.substr(0, common);
  // Stepping back stops at any byte that is no ASCII letter or digit, which may be the middle of a
  // UTF-8 character; such a prefix is refused. A prefix shorter than three bytes would match too
  // widely.
  if (common >= 3 && g_utf8_validate(prefix.data(), static_cast<gssize>(prefix.size()), nullptr)) {
    return {prefix + "*"};
  }
  return names;
}

std::string init_configuration(const std::string &example, const std::string &header,
                               const std::string &log_dir, const LogSurvey &survey,
                               std::vector<std::string> *reasons) {
  // Filled by choose() and emptied while the example is written out; what is left at the end is a
  // key the example did not have.
  std::map<std::pair<std::string, std::string>, std::string> chosen;
  auto choose = [&](const char *group, const char *key, const std::string &value) {
    chosen[{group, key}] = value;
  };
  // A folder of folders is read through [servers] instead.
  if (survey.servers.empty()) choose("brindle", "log_dir", key_file_text(log_dir));

  const AccountTokens &accounts = survey.accounts;
  std::string account_figures = std::to_string(accounts.with_account()) + " of " +
                                std::to_string(accounts.tokens()) + " player tokens (" +
                                percent(accounts.with_account(), accounts.tokens()) +
                                ") carry an account id";
  // The id most names share: one id for many names tells nobody apart.
  const std::pair<const std::string, std::set<std::string>> *shared = nullptr;
  // A name seen under several ids counts once here, so the share below is of distinct names.
  std::set<std::string> all_names;
  for (const auto &id : survey.names_by_id) {
    all_names.insert(id.second.begin(), id.second.end());
    // Points into the survey, which stays unchanged for the whole call. On a tie the id met first
    // is kept.
    if (shared == nullptr || id.second.size() > shared->second.size()) shared = &id;
  }
  // At least five names and a third of all names: 5 of 15 is enough (5 * 3 >= 15), 5 of 16 is not.
  // The minimum of five also means the four names shown in the reason are never the full list.
  bool one_id_for_many = shared != nullptr && shared->second.size() >= 5 &&
                         shared->second.size() * 3 >= all_names.size();
  // Half is enough: 50 of 100 gives 100 >= 100. The first test matters when no player was seen,
  // since 0 >= 0 would hold.
  bool by_account = accounts.tokens() > 0 && accounts.with_account() * 2 >= accounts.tokens();
  if (by_account && one_id_for_many) {
    choose("brindle", "platform_ids", "true");
    choose("brindle", "identity_mode", "0");
    std::set<std::string> some;
    for (const std::string &name : shared->second) {
      if (some.size() < 4) some.insert(name);
    }
    reasons->push_back("platform_ids = true, identity_mode = 0: " + account_figures +
                       ", but the id " + shared->first + " comes with " +
                       std::to_string(shared->second.size()) + " names (" + joined(some) +
                       ", ...), so account ids cannot tell players apart; players are counted "
                       "by name");
  } else if (by_account) {
    choose("brindle", "platform_ids", "true");
    choose("brindle", "identity_mode", "1");
    reasons->push_back("platform_ids = true, identity_mode = 1: " + account_figures +
                       ", so players are counted by account");
  } else if (survey.bot_tokens > 0) {
    // Accounts are too few to count by, but the ids still tell bots; identity_mode is not chosen,
    // so its line stays commented out.
    choose("brindle", "platform_ids", "true");
    reasons->push_back("platform_ids = true: " + std::to_string(survey.bot_tokens) +
                       " player tokens carry the id BOT, so a bot is known by its name "
                       "(NAME<uid><BOT> is bot NAME); identity_mode left at 0: " +
                       account_figures);
  } else {
    reasons->push_back("platform_ids and identity_mode left off: " + account_figures +
                       " (at least half would turn them on)");
  }

  std::string line_figures = std::to_string(survey.standard_lines) + " of " +
                             std::to_string(survey.lines) + " lines (" +
                             percent(survey.standard_lines, survey.lines) +
                             ") are in the standard server log format (triggered, attacked, "
                             "position groups)";
  // One percent in whole numbers: 3 of 300 lines gives 300 >= 300. An empty survey is ruled out
  // first.
  if (survey.lines > 0 && survey.standard_lines * 100 >= survey.lines) {
    choose("brindle", "log_dialect", "source");
    reasons->push_back("log_dialect = source: " + line_figures);
  } else {
    reasons->push_back("log_dialect left at none: " + line_figures + " (1 % would turn it on)");
  }

  if (survey.partial_files > 0) {
    choose("brindle", "accept_partial_logs", "true");
    reasons->push_back("accept_partial_logs = true: " + std::to_string(survey.partial_files) +
                       " of " + std::to_string(survey.files) +
                       " files would be skipped only because they start mid-match or with a "
                       "byte-order mark");
  } else {
    reasons->push_back("accept_partial_logs left off: no file would be skipped only for its "
                       "first line");
  }

  // Taken from a default-constructed Settings, so the comparison follows the default when it
  // changes.
  guint32 default_age = Settings().max_log_age_months;
  std::string age_figures = "the logs' first lines lie up to " +
                            std::to_string(survey.months_back) +
                            (survey.months_back == 1 ? " month" : " months") + " back";
  if (survey.months_back > default_age) {
    // months_back() never gives more than 11, so this value takes in every surveyed log.
    choose("brindle", "max_log_age_months", "11");
    reasons->push_back("max_log_age_months = 11: " + age_figures + ", more than the default " +
                       std::to_string(default_age) + " accepts");
  } else {
    reasons->push_back("max_log_age_months left at its default " + std::to_string(default_age) +
                       ": " + age_figures);
  }

  // Chosen whatever the survey says; only the reason differs.
  choose("brindle", "file_order", "time");
  if (survey.out_of_order > 0) {
    reasons->push_back("file_order = time: " + std::to_string(survey.out_of_order) + " of " +
                       std::to_string(survey.timed_files) +
                       " files begin before a file named before them, so name order would "
                       "read them out of time order");
  } else {
    reasons->push_back("file_order = time: the files' names follow their times today; time "
                       "order keeps the matches and the rating in order when files come "
                       "under other names");
  }

  guint64 logs = survey.log_files + survey.partial_files;
  std::string round_figures = std::to_string(survey.files_with_rounds) + " of " +
                              std::to_string(logs) +
                              " logs carry round markers (World triggered \"Round_Start\")";
  // At least half of the logs, 5 of 10 for example; the first test keeps a folder with no logs
  // from passing as 0 >= 0.
  if (survey.files_with_rounds > 0 && survey.files_with_rounds * 2 >= logs) {
    choose("dialect", "live_play", "true");
    reasons->push_back("live_play = true: " + round_figures +
                       ", so only play within rounds counts, not the warm-up, the time "
                       "between rounds or after the game");
  } else {
    reasons->push_back("live_play left off: " + round_figures + " (half would turn it on)");
  }

  size_t copies = 0;
  std::string named;
  for (const std::vector<std::string> &group : survey.duplicates) {
    // The first of a group is the original and the rest are copies: a group a, b, c adds two,
    // named "b of a, c of a". Only the first three copies over all groups are named.
    for (size_t i = 1; i < group.size(); i++, copies++) {
      if (copies < 3) named += (named.empty() ? "" : ", ") + group[i] + " of " + group[0];
    }
  }
  if (copies > 0) {
    choose("brindle", "skip_duplicate_logs", "true");
    reasons->push_back("skip_duplicate_logs = true: " + std::to_string(copies) +
                       (copies == 1 ? " file holds" : " files hold") +
                       " the same bytes as another (" + named + (copies > 3 ? ", ..." : "") +
                       "), which would be counted twice");
  } else {
    reasons->push_back("skip_duplicate_logs left off: no two files hold the same bytes");
  }

  std::vector<std::string> patterns = bot_patterns(survey.bots);
  if (!patterns.empty()) {
    // The file gets the escaped list, while the reason below shows the patterns as they are.
    choose("report", "bot_names", key_file_list(patterns));
    std::string shown;
    for (const std::string &pattern : patterns) shown += (shown.empty() ? "" : ";") + pattern;
    reasons->push_back("bot_names = " + shown + ": " + std::to_string(survey.bots.size()) +
                       (survey.bots.size() == 1 ? " bot" : " bots") + " seen (" +
                       joined(survey.bots) + "), listed apart and not ranked");
  } else {
    reasons->push_back("bot_names left empty: no player came with the id BOT or the team "
                       "NOTEAMBOT");
  }

  // At most five files are named, so a folder full of other files does not flood the output: with
  // seven, five get a line and the last line says 2 more.
  for (size_t i = 0; i < survey.unread.size() && i < 5; i++) {
    reasons->push_back(survey.unread[i].first + " will be skipped: " + survey.unread[i].second);
  }
  if (survey.unread.size() > 5) {
    reasons->push_back(std::to_string(survey.unread.size() - 5) +
                       " more files will be skipped (brindle check names them)");
  }
  if (!survey.servers.empty()) {
    std::string names;
    for (const auto &server : survey.servers) names += (names.empty() ? "" : ", ") + server.first;
    reasons->push_back("[servers]: " + log_dir + " holds no log files but " +
                       std::to_string(survey.servers.size()) + " folders of logs (" + names +
                       "), written as [servers] and read together");
  }

  std::istringstream in(example);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The example's own opening comment and the blank lines after it are passed over, as header
  // takes their place.
  size_t at = 0;
  while (at < lines.size() && trim(lines[at]).rfind("#", 0) == 0) at++;  // the opening comment
  while (at < lines.size() && trim(lines[at]).empty()) at++;
  std::string out = header;
  std::string group;
  for (; at < lines.size(); at++) {
    const std::string &line = lines[at];
    std::string text = trim(line);
    if (text.empty() || text[0] == '#') {
      out += line + '\n';
      continue;
    }
    if (text[0] == '[') {
      // For "[brindle]" the bracket is at 8, so 7 bytes from 1 are taken. Without a closing
      // bracket the group is empty and no chosen key matches in it.
      group = text.substr(1, text.find(']') == std::string::npos ? 0 : text.find(']') - 1);
      out += line + '\n';
      if (group == "servers") {
        // The found folders go right under the group's header; the example's own entries there are
        // commented out below, as found is then always the end.
        for (const auto &server : survey.servers) {
          out += server.first + " = " + key_file_text(server.second) + '\n';
        }
      }
      continue;
    }
    // A line without '=' is taken whole as the key.
    std::string key = trim(text.substr(0, text.find('=')));
    auto found = group == "servers" ? chosen.end() : chosen.find({group, key});
    if (found == chosen.end()) {
      out += "# " + line + '\n';
    } else {
      out += key + " = " + found->second + '\n';
      // Erasing marks the key as written: a second line with the same key is commented out, and
      // the loop at the end does not add it again.
      chosen.erase(found);
    }
  }
  // Defensive: a chosen key that the example lacks still reaches the file.
  for (const auto &left : chosen) {
    // The group may already stand further up; GLib merges groups of the same name when it reads a
    // key file.
    out += "\n[" + left.first.first + "]\n" + left.first.second + " = " + left.second + '\n';
  }
  return out;
}

}  // namespace brindle
