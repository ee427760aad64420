// explanation.cc: one player's rating changes, kept as they happen.
#include "host/explain/explanation.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "host/report/ranking.h"
#include "host/report/tree_text.h"

namespace brindle {

namespace {

// Collects what the rating ledger reports about one player and turns it into an Explanation. The
// ledger calls on_start, on_unchanged and on_change during the run; they drop other players'
// entries and add to result_, where the kept changes may form a ring. After the run, while the
// tree still exists, finish moves result_ out, puts the ring in order, sorts the totals and looks
// up names and final values. The functions after the class read the player tree alone and share no
// state with it.
ExplainTotal *total_of(std::vector<ExplainTotal> *totals, gint32 code, RatingRole role) {
  for (ExplainTotal &total : *totals) {
    if (total.code == code && total.role == role) return &total;
  }
  ExplainTotal total;
  total.code = code;
  total.role = role;
  totals->push_back(total);
  // Points into the vector, so the next total added may leave it dangling; on_change uses it at
  // once and keeps none.
  return &totals->back();
}

void add(ExplainTotal *total, const ExplainChange &change) {
  total->changes++;
  total->skill += change.skill_after - change.skill_before;
  total->weighted_skill += change.weighted_skill_after - change.weighted_skill_before;
}

}  // namespace

// The callbacks hold this, so the collector has to stay where it was built.
ExplainCollector::ExplainCollector(std::string key, unsigned top)
    : ledger_([this](const RatingChange &c) { on_change(c); },
              [this](const RatingStart &s) { on_start(s); }),
      top_(top) {
  result_.key = std::move(key);
  ledger_.on_unchanged([this](const RatingUnchanged &u) { on_unchanged(u); });
}

void ExplainCollector::subscribe_to(Observers *observers) { ledger_.subscribe_to(observers); }

bool ExplainCollector::is_chosen(const gchar *key) const {
  return key != nullptr && result_.key == key;
}

// Keeps the last path and its base name, so a run of changes from one file splits the path once.
// The reference is to last_base_ and changes with the next path; on_change copies it.
const std::string &ExplainCollector::base_name(const gchar *path) {
  if (path == nullptr) {
    last_path_.clear();
    last_base_.clear();
  } else if (last_path_ != path || last_base_.empty()) {
    last_path_ = path;
    gchar *base = g_path_get_basename(path);
    last_base_ = base;
    g_free(base);
  }
  return last_base_;
}

void ExplainCollector::on_start(const RatingStart &start) {
  // A key is filed once per run; the first start is the player's.
  if (!is_chosen(start.key) || result_.has_start) return;
  result_.has_start = true;
  result_.start_skill = start.skill;
  result_.start_weighted_skill = start.weighted_skill;
}

void ExplainCollector::on_unchanged(const RatingUnchanged &unchanged) {
  if (!is_chosen(unchanged.key)) return;
  result_.unchanged_count++;
  result_.unchanged[static_cast<int>(unchanged.reason)]++;
}

void ExplainCollector::on_change(const RatingChange &c) {
  if (!is_chosen(c.key)) return;
  ExplainChange change;
  change.file = base_name(c.file_path);
  change.line = c.line;
  change.has_time = c.has_time;
  change.time = c.time;
  change.code = c.code;
  change.role = c.role;
  for (int i = 0; i < c.other_count; i++) {
    // A null key becomes an empty string, so that the others keep their count and positions.
    change.others.emplace_back(c.other_keys[i] != nullptr ? c.other_keys[i] : "");
  }
  change.has_weapon = c.weapon != nullptr;
  if (change.has_weapon) change.weapon = c.weapon;
  change.has_weight = c.has_weight;
  change.weight = c.weight;
  change.skill_before = c.skill_before;
  change.skill_after = c.skill_after;
  change.weighted_skill_before = c.weighted_skill_before;
  change.weighted_skill_after = c.weighted_skill_after;

  result_.change_count++;
  // The role is fixed here so that one code has one total whatever the role; a code seen in two
  // roles gives one entry by code and two by role. Both totals are added before the change is
  // moved away, and they still count changes the ring later overwrites.
  add(total_of(&result_.totals_by_code, change.code, RatingRole::kActor), change);
  add(total_of(&result_.totals_by_role, change.code, change.role), change);
  std::vector<ExplainChange> &kept = result_.changes;
  if (top_ == 0 || kept.size() < top_) {
    kept.push_back(std::move(change));
  } else {
    // With top_ 3, changes 1 to 5 leave the slots as 4, 5, 3 and next_ at 2, the slot of the
    // oldest.
    kept[next_] = std::move(change);
    next_ = (next_ + 1) % top_;
  }
}

bool ExplainCollector::finish(const GameStats *stats, Explanation *out) {
  if (stats->players.table == nullptr) return false;
  const auto *player = static_cast<const PlayerStats *>(
      g_hash_table_lookup(stats->players.table, result_.key.c_str()));
  if (player == nullptr) return false;
  // The failing returns are behind us, so a false result leaves the collected data in place too.
  Explanation result = std::move(result_);
  result_ = Explanation();
  // The key goes back in, or the emptied collector would no longer know its player.
  result_.key = result.key;
  // The ring's oldest entry is the one the next change would replace.
  std::rotate(result.changes.begin(), result.changes.begin() + static_cast<std::ptrdiff_t>(next_),
              result.changes.end());
  // The rotation turned slots 4, 5, 3 with next_ 2 into 3, 4, 5. A ring that never filled up has
  // next_ 0 and is not moved.
  next_ = 0;
  auto by_code_and_role = [](const ExplainTotal &a, const ExplainTotal &b) {
    return a.code != b.code ? a.code < b.code : a.role < b.role;
  };
  std::sort(result.totals_by_code.begin(), result.totals_by_code.end(), by_code_and_role);
  std::sort(result.totals_by_role.begin(), result.totals_by_role.end(), by_code_and_role);
  result.has_display_name = true;
  result.display_name = display_name_of(player);
  for (ExplainChange &change : result.changes) {
    change.other_names.clear();
    for (const std::string &key : change.others) {
      const auto *other = static_cast<const PlayerStats *>(
          g_hash_table_lookup(stats->players.table, key.c_str()));
      change.other_names.push_back(other != nullptr ? display_name_of(other) : key);
    }
  }
  result.final_skill = player->skill;
  result.final_weighted_skill = player->weighted_skill;
  *out = std::move(result);
  return true;
}

std::vector<std::string> keys_named(const GameStats *stats, const HostConfig *config,
                                    const std::string &name) {
  std::vector<std::string> keys;
  if (config->identity_mode != 1) return keys;
  for (const PlayerStats *player : records<PlayerStats>(stats->players)) {
    // Either the shown name or a name used at some time is enough, so several keys can come back
    // for one name.
    bool named = name == display_name_of(player);
    for (const NameUse *use : records<NameUse>(player->name_uses)) {
      if (use->name != nullptr && name == use->name) named = true;
    }
    const gchar *key = RatingLedger::key_of(config, player);
    if (named && key != nullptr) keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<KeyCandidate> key_candidates(const GameStats *stats, const HostConfig *config) {
  std::vector<KeyCandidate> candidates;
  for (GSList *it = stats->players.list; it != nullptr; it = it->next) {
    const auto *player = static_cast<const PlayerStats *>(it->data);
    const gchar *key = RatingLedger::key_of(config, player);
    if (key == nullptr) continue;
    KeyCandidate candidate{key, ""};
    // The name stays empty when it equals the key, as there is nothing more to match.
    if (player->name != nullptr && std::strcmp(key, player->name) != 0) {
      candidate.name = player->name;
    }
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

}  // namespace brindle
