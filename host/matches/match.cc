// match.cc: a match from its run's tree, and its bytes for the cache.
#include "host/matches/match.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "host/observe/extra_figures.h"
#include "host/report/report_json.h"
#include "host/report/tree_text.h"

namespace brindle {

// Times may come in whatever order; the first call sets both ends, because the initial 0 does not
// stand for a time. Times 50, 20 and 90 leave first 20 and last 90.
void MatchSight::saw_time(gint32 time) {
  if (!has_times_ || time < first_) first_ = time;
  if (!has_times_ || time > last_) last_ = time;
  has_times_ = true;
}

// The last team given for a key wins. A null team is stored as "", so it also replaces a team
// named earlier; a null key is ignored.
void MatchSight::saw_player(const gchar *key, const gchar *team) {
  if (key == nullptr) return;
  const gchar *text = team != nullptr ? team : "";
  std::string *found = teams_.find(key);
  if (found == nullptr) {
    teams_.insert(key, text);
  } else if (*found != text) {
    *found = text;
  }
}

// A null key, an unknown key and a player last seen without a team all give "", so a caller cannot
// tell them apart.
std::string MatchSight::team_of(const gchar *key) const {
  if (key == nullptr) return "";
  const std::string *found = teams_.find(key);
  return found == nullptr ? std::string() : *found;
}

namespace {

// Building a std::string from a null pointer is undefined, so texts of the tree that may be null
// pass through here and come out as "".
std::string text_of(const gchar *text) { return text != nullptr ? text : ""; }

}  // namespace

namespace {

// Below this many players a match's JSON is written on the calling thread.
constexpr size_t kPlayersPerJsonThread = 1000;
constexpr unsigned kMostJsonThreads = 8;

// Each player's JSON, as the report writes it. The tree is only read by
// now, so a large match's players are written on several threads: its
// JSON is most of the work of a match run over a big file, and the match
// of the largest file is what a site's build waits for.
void add_player_json(const std::vector<const PlayerStats *> &records, const HostConfig *config,
                     std::vector<MatchPlayer> *players) {
  // hardware_concurrency may return 0 when the number is not known; the max with 1 turns that into
  // one thread.
  size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()),
                                    kMostJsonThreads);
  // Whole thousands of records decide: with eight cores 1999 records still give one thread and
  // 2500 give two. The outer max matters because threads is a divisor below.
  threads = std::max<size_t>(1, std::min(threads, records.size() / kPlayersPerJsonThread));
  auto write = [&records, config, players, threads](size_t part) {
    // One part's end is computed just as the next part's start, so parts neither overlap nor leave
    // a gap: 2500 records in two parts are [0, 1250) and [1250, 2500). The threads therefore write
    // different elements and need no lock, as long as players already has one element per record,
    // in the same order.
    size_t end = records.size() * (part + 1) / threads;
    for (size_t i = records.size() * part / threads; i < end; i++) {
      (*players)[i].json = render_json_player(records[i], config);
    }
  };
  std::vector<std::thread> pool;
  for (size_t part = 1; part < threads; part++) pool.emplace_back(write, part);
  // The calling thread does part 0 itself, so the pool holds one thread fewer than the count. The
  // joins must come before the return: the lambda refers to this function's parameters, and
  // destroying a joinable std::thread ends the program.
  write(0);
  for (std::thread &thread : pool) thread.join();
}

}  // namespace

// Collects pointers to the teams that have a score, in the order of match.teams, and moves the
// winner to the front; the others keep their order.
std::string match_result(const Match &match) {
  std::vector<const TeamResult *> order;
  for (const TeamResult &team : match.teams) {
    if (team.has_score) order.push_back(&team);
  }
  if (order.empty()) return "";
  int winner = match.winner();
  if (winner >= 0) {
    // The winner's index counts in match.teams, while order may be shorter because teams without a
    // score are missing from it, so the winner is found by its address and not by its index.
    const TeamResult *first = &match.teams[static_cast<size_t>(winner)];
    order.erase(std::find(order.begin(), order.end(), first));
    order.insert(order.begin(), first);
  }
  auto score = [](const TeamResult *t) { return std::to_string(t->score); };
  // Two teams get the "5 : 3" form; any other number is written as a list, such as "Blue 5, Red 3,
  // Green 1".
  if (order.size() == 2) {
    return order[0]->name + " " + score(order[0]) + " : " + score(order[1]) + " " + order[1]->name;
  }
  std::string text;
  for (const TeamResult *t : order) text += (text.empty() ? "" : ", ") + t->name + " " + score(t);
  return text;
}

std::string match_title(const Match &match) {
  std::string title;
  for (const std::string &map : match.maps) title += (title.empty() ? "" : ", ") + map;
  if (title.empty()) title = match.file;
  std::string result = match_result(match);
  // The three escaped bytes are the UTF-8 form of the dash, which keeps the source in ASCII.
  if (!result.empty()) title += " \xE2\x80\x94 " + result;
  return title;
}

// Copies what it needs out of the tree into strings and numbers. The tree gives the players, sight
// gives the times and teams, and extras gives the scores and victims.
Match match_of_tree(const std::string &file, const GameStats *stats, const HostConfig *config,
                    const MatchSight &sight, bool with_json, const ExtraFigures *extras) {
  Match match;
  match.file = file;
  // An accepted file sets file_path; a rejected one leaves it null.
  match.accepted = stats != nullptr && stats->file_path != nullptr;
  // A match that was not accepted carries just its file name; the checks above also keep a null
  // stats from being read below.
  if (!match.accepted) return match;
  match.has_times = sight.has_times();
  match.first_time = sight.first_time();
  match.last_time = sight.last_time();
  std::vector<const MapStats *> maps = records<MapStats>(stats->maps);
  std::reverse(maps.begin(), maps.end());  // the list is newest first
  for (const MapStats *map : maps) match.maps.push_back(text_of(map->name));
  // Mode 1 makes the id the key, any other mode the name. The same choice is repeated for the team
  // lookup and the victims; if one of them differed, its keys would no longer match the players'
  // keys.
  bool by_id = config->identity_mode == 1;
  for (const PlayerStats *p : records<PlayerStats>(stats->players)) {
    MatchPlayer player;
    player.key = text_of(by_id ? p->id : p->name);
    player.name = text_of(p->display_name != nullptr ? p->display_name : p->name);
    player.id = text_of(p->display_id != nullptr ? p->display_id : p->id);
    player.team = sight.team_of(by_id ? p->id : p->name);
    player.sequence = p->sequence;
    player.kills = p->kills;
    player.deaths = p->deaths;
    player.teamkills = p->teamkills;
    player.suicides = p->suicides;
    player.time_played = p->time_played;
    player.skill = p->skill;
    if (p->detail != nullptr) {
      player.has_score = true;
      player.score = p->detail->score;
      for (const RoleStats *role : records<RoleStats>(p->detail->roles)) {
        player.roles.push_back({text_of(role->role), role->times_taken});
      }
      // Most taken role first; the stable sort keeps roles taken equally often in the order of the
      // tree's list.
      std::stable_sort(player.roles.begin(), player.roles.end(),
                       [](const MatchRole &a, const MatchRole &b) {
                         return a.times_taken > b.times_taken;
                       });
    }
    if (extras != nullptr) {
      player.extras = extras->of(player.key);
      std::vector<const RivalStats *> rivals = records<RivalStats>(p->rivals);
      std::reverse(rivals.begin(), rivals.end());  // the list is newest first
      for (const RivalStats *rival : rivals) {
        // Rivals the player never killed are skipped, which also makes the cast of kills to an
        // unsigned type below keep its value.
        if (rival->kills <= 0 || rival->opponent == nullptr) continue;
        const PlayerStats *o = rival->opponent;
        player.victims.emplace_back(text_of(by_id ? o->id : o->name),
                                    static_cast<guint32>(rival->kills));
      }
    }
    match.players.push_back(std::move(player));
  }
  // Walking the same list again gives the records in the order of match.players, which
  // add_player_json relies on. It runs after the loop, when the vector no longer grows.
  if (with_json) add_player_json(records<PlayerStats>(stats->players), config, &match.players);
  if (extras != nullptr) {
    match.has_extras = true;
    match.teams = extras->teams();
  }
  return match;
}

// The bytes: a format mark, then every field in order; numbers as 8
// little-endian bytes, texts as their length and bytes.
namespace {

// read_match refuses bytes that do not begin with this mark. A change to the fields or their order
// needs a different mark, or bytes kept from before would be read into the wrong fields.
constexpr char kFormat[] = "brindle-match 2\n";

class Bytes {
 public:
  // Shifting instead of copying memory makes the bytes the same on every machine: 258 becomes 2, 1
  // and six zeros.
  void number(guint64 value) {
    for (int i = 0; i < 8; i++) out_.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  }
  void text(const std::string &value) {
    number(value.size());
    out_ += value;
  }
  // Keeps the exact bit pattern, so a double comes back unchanged, with no rounding through text.
  void real(double value) {
    guint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    number(bits);
  }
  std::string out_;
};

// Reads what Bytes wrote, front to back. It keeps a reference to the input, which must outlive it,
// and at_ never passes the end, so size minus at_ cannot wrap around.
class Reader {
 public:
  explicit Reader(const std::string &in) : in_(in) {}
  bool number(guint64 *value) {
    if (in_.size() - at_ < 8) return false;
    guint64 v = 0;
    for (int i = 0; i < 8; i++) v |= static_cast<guint64>(static_cast<unsigned char>(in_[at_ + i])) << (8 * i);
    at_ += 8;
    *value = v;
    return true;
  }
  // Narrows the 64-bit number to the field's own type, which gives back the value when the
  // writer's field had that type.
  template <typename T>
  bool integer(T *value) {
    guint64 v = 0;
    if (!number(&v)) return false;
    *value = static_cast<T>(v);
    return true;
  }
  bool text(std::string *value) {
    guint64 length = 0;
    // The length is compared with the bytes left rather than added to at_, since a huge length
    // could overflow that sum and pass.
    if (!number(&length) || length > in_.size() - at_) return false;
    value->assign(in_, at_, length);
    at_ += length;
    return true;
  }
  bool skip(const char *mark) {
    size_t n = std::strlen(mark);
    // Input shorter than the mark compares as unequal, so it fails here without reading past the
    // end.
    if (in_.compare(at_, n, mark) != 0) return false;
    at_ += n;
    return true;
  }
  bool done() const { return at_ == in_.size(); }

 private:
  const std::string &in_;
  size_t at_ = 0;
};

// A signed 32-bit value kept in 64 bits goes through its unsigned form.
guint64 from_signed(gint32 value) { return static_cast<guint32>(value); }
// Undoes from_signed: -1 is kept as 4294967295, not as 64 set bits, and comes back as -1.
gint32 to_signed(guint64 value) { return static_cast<gint32>(static_cast<guint32>(value)); }

}  // namespace

// The order here is the format, and read_match must follow it field by field. has_skill,
// skill_before and skill_after are not written, so they have to be set again on a match that was
// read back.
std::string write_match(const Match &match) {
  Bytes out;
  out.out_ = kFormat;
  out.text(match.file);
  out.number(match.accepted);
  out.number(match.has_times);
  out.number(from_signed(match.first_time));
  out.number(from_signed(match.last_time));
  out.number(match.maps.size());
  for (const std::string &map : match.maps) out.text(map);
  out.number(match.players.size());
  for (const MatchPlayer &p : match.players) {
    out.text(p.key);
    out.text(p.name);
    out.text(p.id);
    out.text(p.team);
    out.number(from_signed(p.sequence));
    out.number(p.kills);
    out.number(p.deaths);
    out.number(p.teamkills);
    out.number(from_signed(p.suicides));
    out.number(p.has_score);
    out.number(from_signed(p.score));
    out.number(p.time_played);
    out.real(p.skill);
    out.number(p.roles.size());
    for (const MatchRole &role : p.roles) {
      out.text(role.role);
      out.number(from_signed(role.times_taken));
    }
    out.text(p.json);
    // No count goes before these values, so the length of the extras array is part of the format.
    for (guint64 value : p.extras.values) out.number(value);
    out.number(p.victims.size());
    for (const auto &victim : p.victims) {
      out.text(victim.first);
      out.number(victim.second);
    }
  }
  out.number(match.has_extras);
  out.number(match.teams.size());
  for (const TeamResult &team : match.teams) {
    out.text(team.name);
    out.number(team.has_score);
    out.number(static_cast<guint64>(team.score));
    out.number(team.rounds_won);
  }
  return out.out_;
}

// Fills a local match and moves it to the caller at the very end, so *match is untouched when
// false is returned.
bool read_match(const std::string &bytes, Match *match) {
  Reader in(bytes);
  Match m;
  guint64 flag = 0, count = 0, value = 0;
  if (!in.skip(kFormat) || !in.text(&m.file)) return false;
  if (!in.number(&flag)) return false;
  m.accepted = flag != 0;
  if (!in.number(&flag)) return false;
  m.has_times = flag != 0;
  if (!in.number(&value)) return false;
  m.first_time = to_signed(value);
  if (!in.number(&value)) return false;
  m.last_time = to_signed(value);
  // Each element takes at least 8 bytes, so a count above the size of the whole input cannot be
  // true. The check comes before resize, which would otherwise try to allocate whatever a damaged
  // count asks for.
  if (!in.number(&count) || count > bytes.size()) return false;
  m.maps.resize(count);
  for (std::string &map : m.maps) {
    if (!in.text(&map)) return false;
  }
  if (!in.number(&count) || count > bytes.size()) return false;
  m.players.resize(count);
  for (MatchPlayer &p : m.players) {
    if (!in.text(&p.key) || !in.text(&p.name) || !in.text(&p.id) || !in.text(&p.team)) return false;
    if (!in.number(&value)) return false;
    p.sequence = to_signed(value);
    if (!in.integer(&p.kills) || !in.integer(&p.deaths) || !in.integer(&p.teamkills)) return false;
    if (!in.number(&value)) return false;
    p.suicides = to_signed(value);
    if (!in.number(&flag)) return false;
    p.has_score = flag != 0;
    if (!in.number(&value)) return false;
    p.score = to_signed(value);
    if (!in.integer(&p.time_played) || !in.number(&value)) return false;
    std::memcpy(&p.skill, &value, sizeof p.skill);
    if (!in.number(&count) || count > bytes.size()) return false;
    p.roles.resize(count);
    for (MatchRole &role : p.roles) {
      if (!in.text(&role.role) || !in.number(&value)) return false;
      role.times_taken = to_signed(value);
    }
    if (!in.text(&p.json)) return false;
    // Reads as many values as this build's array holds, just as write_match wrote them.
    for (guint64 &v : p.extras.values) {
      if (!in.number(&v)) return false;
    }
    if (!in.number(&count) || count > bytes.size()) return false;
    p.victims.resize(count);
    for (auto &victim : p.victims) {
      if (!in.text(&victim.first) || !in.integer(&victim.second)) return false;
    }
  }
  if (!in.number(&flag)) return false;
  m.has_extras = flag != 0;
  if (!in.number(&count) || count > bytes.size()) return false;
  m.teams.resize(count);
  for (TeamResult &team : m.teams) {
    if (!in.text(&team.name) || !in.number(&flag) || !in.number(&value) ||
        !in.number(&team.rounds_won)) {
      return false;
    }
    team.has_score = flag != 0;
    team.score = static_cast<gint64>(value);
  }
  // Bytes left over mean the input is not exactly one match, so it is refused like input that is
  // too short.
  if (!in.done()) return false;
  *match = std::move(m);
  return true;
}

}  // namespace brindle
