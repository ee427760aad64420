// match_watch.cc: what a match needs besides its tree.
#include "host/matches/match_watch.h"

#include <cstring>

namespace brindle {

// Gathers match data from run callbacks. Successful timestamp and player parses feed the sight;
// rating changes are kept per file and key until fill copies them into a match's players, so fill
// must come after that file's changes.
void MatchWatch::after_parse_timestamp(const gchar * /*line*/, const gint32 *out_time,
                                       int result) {
  if (result == 1) sight_.saw_time(*out_time);
}

int MatchWatch::after_parse_player(GString * /*token*/, PlayerRef *ref, int result) {
  if (result == 1) sight_.saw_player(by_id_ ? ref->id : ref->name, ref->team);
  return result;
}

void MatchSkills::on_change(const RatingChange &change) {
  if (change.file_path == nullptr || change.key == nullptr) return;
  // Consecutive changes in one file reuse its map. The pointer survives new entries in files_,
  // since unordered_map never moves its elements.
  if (current_ == nullptr || std::strcmp(current_path_.c_str(), change.file_path) != 0) {
    current_path_ = change.file_path;
    current_ = &files_[current_path_];
  }
  Range *found = current_->find(change.key);
  if (found == nullptr) {
    current_->insert(change.key, Range{change.skill_before, change.skill_after});
  } else {
    // Only the end moves: 1000 to 1010, then 1010 to 1005, leaves 1000 and 1005.
    found->after = change.skill_after;
  }
}

void MatchSkills::fill(const std::string &path, Match *match) const {
  auto file = files_.find(path);
  for (MatchPlayer &player : match->players) {
    player.has_skill = false;
    if (file == files_.end()) continue;
    const Range *found = file->second.find(player.key);
    if (found == nullptr) continue;
    player.has_skill = true;
    player.skill_before = found->before;
    player.skill_after = found->after;
  }
}

}  // namespace brindle
