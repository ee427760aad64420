// player_page.cc: a player's page under players/: the numbers, the skill
// chart, weapons, maps, roles, rivals, names, teamkills, recent matches and
// the places on the period boards.
#include "host/site/site_pages.h"

#include <algorithm>
#include <cstring>

#include "host/report/report_text.h"
#include "host/report/tree_text.h"
#include "host/site/html_text.h"
#include "host/site/page_kit.h"
#include "host/site/profile_link.h"
#include "host/site/svg_chart.h"
#include "host/text/text_format.h"

namespace brindle {

namespace {

// The extra figures' totals as the summary names them.
constexpr const char *kFigureLabels[kExtraMembers] = {
    "Assists",     "Damage",       "Damage taken",       "Healing",   "Healing received",
    "Ubercharges", "Medic deaths", "Ubercharges dropped", "Headshots", "Backstabs",
    "Captures",    "Capture blocks", "Dominations",      "Revenges",  "Time in rounds",
};

// The weapon a player killed with most, and the map of the most kills and
// deaths (ties by name); empty when there is none.
std::string favourite_weapon(const PlayerStats *p) {
  const PlayerWeapon *best = nullptr;
  for (const PlayerWeapon *w : records<PlayerWeapon>(p->weapons)) {
    // A weapon the player only died by is no favourite, so a player without kills gets the empty
    // text.
    if (w->kills == 0 || w->weapon == nullptr) continue;
    // The name decides between equal kills, so the result does not depend on the order of the
    // records.
    if (best == nullptr || w->kills > best->kills ||
        (w->kills == best->kills && std::strcmp(w->weapon, best->weapon) < 0)) {
      best = w;
    }
  }
  return best != nullptr ? visible_text(best->weapon) : std::string();
}

std::string favourite_map(const PlayerStats *p) {
  const PlayerMapStats *best = nullptr;
  auto fights = [](const PlayerMapStats *m) {
    // Both counts are widened before they are added, so the sum cannot wrap in a narrower type.
    return static_cast<gint64>(m->kills) + static_cast<gint64>(m->deaths);
  };
  for (const PlayerMapStats *m : records<PlayerMapStats>(p->maps)) {
    if (m->map == nullptr || fights(m) <= 0) continue;
    if (best == nullptr || fights(m) > fights(best) ||
        (fights(m) == fights(best) && std::strcmp(m->map, best->map) < 0)) {
      best = m;
    }
  }
  return best != nullptr ? visible_text(best->map) : std::string();
}

// When the player was last active: the engine's last activity, or the
// latest time on a map for a player it saw no activity of.
gint32 last_seen(const PlayerStats *p) {
  gint32 last = p->detail != nullptr ? p->detail->last_activity : 0;
  // The map times count even when the engine has an activity time: the latest of them all wins,
  // and 0 is left when there is none.
  for (const PlayerMapStats *m : records<PlayerMapStats>(p->maps)) last = std::max(last, m->last_time);
  return last;
}

}  // namespace

// The headline figures at the top of a player's page.
mstch::map SiteRenderer::player_cards(const PlayerStats *p) const {
  auto rank = rank_of_.find(p);
  std::string weapon = favourite_weapon(p), map = favourite_map(p);
  gint32 seen = last_seen(p);
  auto card = [](const char *key, const char *label, std::string value, std::string note) {
    // Worked out while `note` still holds its text, since the note is moved into the map below.
    bool has_note = !note.empty();
    return map_of("key", std::string(key), "label", std::string(label), "value", std::move(value),
                  "note", std::move(note), "has_note", has_note);
  };
  mstch::array cards;
  // A ranked player reads like "3" with the note "of 12,345", the size of the ranking; a player
  // missing from rank_of_ gets "not ranked" and no note.
  cards.push_back(rank != rank_of_.end()
                      ? card("rank", "Rank", std::to_string(rank->second),
                             "of " + grouped(static_cast<gint64>(ranking_.ranked.size())))
                      : card("rank", "Rank", "not ranked", ""));
  cards.push_back(card("skill", "Skill", shown_double(p->skill, 1), ""));
  cards.push_back(card("kill_ratio", "K/D", shown_double(p->kill_ratio, 2),
                       grouped(p->kills) + " kills, " + grouped(p->deaths) + " deaths"));
  cards.push_back(card("weapon", "Favourite weapon", weapon.empty() ? "none" : weapon, ""));
  cards.push_back(card("map", "Favourite map", map.empty() ? "none" : map, ""));
  cards.push_back(card("last_seen", "Last seen", seen > 0 ? shown_time(seen) : "-", ""));
  return map_of("cards", std::move(cards));
}

// Teamkills, newest first: every player's (killer null) or one player's.
mstch::map SiteRenderer::teamkill_rows(const PlayerStats *killer, size_t limit, bool from_players) const {
  // The killer is kept beside each record because the rows of several players are mixed and sorted
  // together, and the link needs to know whose log a record came from.
  struct Row {
    const PlayerStats *killer;
    const KillRecord *kill;
  };
  std::vector<Row> rows;
  auto add = [&rows](const PlayerStats *p) {
    // A player without detail has no teamkill log and adds no rows.
    if (p->detail == nullptr) return;
    for (const KillRecord *k : records<KillRecord>(p->detail->teamkill_log)) rows.push_back({p, k});
  };
  if (killer != nullptr) {
    add(killer);
  } else {
    for (const PlayerStats *p : records<PlayerStats>(stats_->players)) add(p);
  }
  // Only the time is compared; teamkills of the same second keep the order they were gathered in,
  // so the list comes out the same on each build.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row &a, const Row &b) { return a.kill->time > b.kill->time; });
  // Cutting after the sort keeps the newest rows; a limit of 0 keeps them all.
  if (limit != 0 && rows.size() > limit) rows.resize(limit);
  mstch::array out;
  out.reserve(rows.size());
  for (const Row &row : rows) {
    const KillRecord *k = row.kill;
    // "time" is for reading and "time_value" is the raw number behind it, as the shown text is
    // rounded to the minute.
    out.push_back(map_of("time", shown_time(k->time),
                         "time_value", std::to_string(k->time),
                         "killer", player_link(row.killer, from_players),
                         "victim", player_link(k->victim, from_players),
                         "weapon", visible_text(k->weapon),
                         "map", visible_text(k->map),
                         "role", visible_text(k->role)));
  }
  // std::move is only a cast here and map_of takes references, so out.empty() is evaluated before
  // the array is really moved, whatever the order of the arguments. The killer is marked for
  // showing only when the list covers all players.
  return map_of("has_teamkills", !out.empty(), "show_killer", killer == nullptr, "teamkills",
                std::move(out));
}

// Rivals by the number of encounters; the nemesis killed this player the
// most, the favourite victim was killed by this player the most (ties go
// to the opponent ranked first).
mstch::map SiteRenderer::rival_rows(const PlayerStats *p) const {
  auto rows = records<RivalStats>(p->rivals);
  auto before = [](const RivalStats *a, const RivalStats *b) {
    // An opponent that is null sorts after any other, and two nulls count as equal. Returning true
    // for both orders of a pair would break the strict ordering std::sort requires.
    if (a->opponent == nullptr || b->opponent == nullptr) return b->opponent == nullptr && a->opponent != nullptr;
    return ranks_before(a->opponent, b->opponent);
  };
  std::sort(rows.begin(), rows.end(), [&before](const RivalStats *a, const RivalStats *b) {
    // Encounters are kills and deaths together: a rival with 5 kills and 4 deaths (9) comes before
    // one with 8 kills and 0 deaths (8). The cast makes the whole sum 64-bit.
    gint64 ea = static_cast<gint64>(a->kills) + a->deaths;
    gint64 eb = static_cast<gint64>(b->kills) + b->deaths;
    if (ea != eb) return ea > eb;
    return before(a, b);
  });
  const RivalStats *nemesis = nullptr, *victim = nullptr;
  for (const RivalStats *r : rows) {
    // At least one death is needed, so a rival who never killed the player is no nemesis. Equal
    // deaths must ask before() again, because `rows` is ordered by encounters first and not by
    // rank.
    if (r->deaths > 0 && (nemesis == nullptr || r->deaths > nemesis->deaths ||
                          (r->deaths == nemesis->deaths && before(r, nemesis)))) {
      nemesis = r;
    }
    // The same search over kills, independent of the one above, so one rival can be both. With A
    // at 2 kills and 7 deaths and B at 6 kills and 3 deaths, A is the nemesis and B the victim.
    if (r->kills > 0 && (victim == nullptr || r->kills > victim->kills ||
                         (r->kills == victim->kills && before(r, victim)))) {
      victim = r;
    }
  }
  mstch::array out;
  out.reserve(rows.size());
  for (const RivalStats *r : rows) {
    auto weapons = records<NameCount>(r->weapons);
    // Most used first, then by name. The names go straight to strcmp, so they must not be null.
    std::sort(weapons.begin(), weapons.end(), [](const NameCount *a, const NameCount *b) {
      if (a->count != b->count) return a->count > b->count;
      return std::strcmp(a->name, b->name) < 0;
    });
    std::string list;
    for (const NameCount *w : weapons) {
      if (!list.empty()) list += ", ";
      // Builds one text such as "rocket 12, shotgun 3"; a rival without weapon records leaves it
      // empty.
      list += visible_text(w->name) + " " + std::to_string(w->count);
    }
    // The flags compare pointers, so at most one row carries each of them, and none does when the
    // search above found nobody.
    out.push_back(map_of("opponent", player_link(r->opponent, true),
                         "kills", std::to_string(r->kills),
                         "deaths", std::to_string(r->deaths),
                         "weapons", list,
                         "nemesis", r == nemesis,
                         "victim", r == victim));
  }
  return map_of("has_rivals", !out.empty(), "rivals", std::move(out));
}

// The player's rank and values on each period's board.
mstch::map SiteRenderer::period_rows(const PlayerStats *p) const {
  mstch::array out;
  if (extras_.periods != nullptr) {
    // Places are looked up by the player's key, which is the id in identity mode 1 and the name
    // otherwise, not by the PlayerStats pointer that rank_of_ and played_ use.
    auto places = extras_.periods->find(player_key(p, config_));
    if (places != extras_.periods->end()) {
      for (const PeriodPlace &place : places->second) {
        // A rank of 0 means no rank on that board: "rank" then still holds the text "0", so a
        // template has to ask "has_rank" first. The "../" leads out of players/, where this page
        // lives.
        out.push_back(
            map_of("label", place.label,
                   "href", "../" + place.href,
                   "played", place.played,
                   "has_rank", place.rank != 0,
                   "rank", std::to_string(place.rank),
                   "skill", shown_double(place.skill, 1),
                   "kills", std::to_string(place.kills),
                   "deaths", std::to_string(place.deaths),
                   "kill_ratio", shown_double(place.kill_ratio, 2),
                   "score", std::to_string(place.score),
                   "time_played", format_duration(place.time_played)));
      }
    }
  }
  return map_of("has_periods", !out.empty(), "periods", std::move(out));
}

// Gathers the sections into one context, most of them as a list with a "has_..." flag beside it,
// then renders the page and, when the run wants JSON, writes the file beside it. Sections that
// need more work come as maps from the other methods and are merged in.
bool SiteRenderer::player_page(const PlayerStats *p) const {
  mstch::map numbers = player_numbers(p, true);
  ShownName who = shown(p);
  auto rank = rank_of_.find(p);
  // The third argument is a one-line summary, such as "Rank 3, skill 1512.4, 120 kills, 80
  // deaths." The temporary string behind c_str() lives until the whole statement ends, so
  // format_text can still read it.
  mstch::map context = page(
      who.name, "../",
      (rank != rank_of_.end() ? format_text("Rank %zu, ", rank->second) : std::string("Not ranked, ")) +
          format_text("skill %s, %u kills, %u deaths.", shown_double(p->skill, 1).c_str(),
                      p->kills, p->deaths));
  if (run_.steam_profiles) {
    std::string profile = steam_profile_url(who.id);
    // The key is set only for a non-empty address; otherwise the context has no "profile_url" from
    // here.
    if (!profile.empty()) context["profile_url"] = profile;
  }
  context["player"] = std::move(numbers);
  merge(&context, player_cards(p));

  std::string chart = skill_chart_svg(chart_points(history_, p));
  // The flag has to be read before the chart is moved into the context on the next step; the same
  // order holds for the lists below.
  context["has_chart"] = !chart.empty();
  context["chart"] = std::move(chart);

  auto weapons = records<PlayerWeapon>(p->weapons);
  // Weapons with equal kills keep the order of the player's records, which a plain std::sort would
  // not promise.
  std::stable_sort(weapons.begin(), weapons.end(), [](const PlayerWeapon *a, const PlayerWeapon *b) {
    return a->kills > b->kills;
  });
  mstch::array weapon_list;
  weapon_list.reserve(weapons.size());
  for (const PlayerWeapon *w : weapons) {
    weapon_list.push_back(map_of("name", visible_text(w->weapon), "kills",
                                 std::to_string(w->kills), "deaths", std::to_string(w->deaths)));
  }
  context["has_weapons"] = !weapon_list.empty();
  context["weapons"] = std::move(weapon_list);

  auto maps = records<PlayerMapStats>(p->maps);
  std::stable_sort(maps.begin(), maps.end(), [](const PlayerMapStats *a, const PlayerMapStats *b) {
    return a->kills > b->kills;
  });
  mstch::array map_list;
  map_list.reserve(maps.size());
  for (const PlayerMapStats *m : maps) {
    map_list.push_back(map_of("name", visible_text(m->map),
                              "kills", std::to_string(m->kills),
                              "deaths", std::to_string(m->deaths),
                              "suicides", std::to_string(m->suicides),
                              "last", shown_time(m->last_time),
                              "last_value", std::to_string(m->last_time)));
  }
  context["has_maps"] = !map_list.empty();
  context["maps"] = std::move(map_list);

  mstch::array role_list;
  // Roles are held in the detail; without it the list stays empty and "has_roles" is false.
  if (p->detail != nullptr) {
    auto roles = records<RoleStats>(p->detail->roles);
    role_list.reserve(roles.size());
    std::stable_sort(roles.begin(), roles.end(), [](const RoleStats *a, const RoleStats *b) {
      return a->times_taken > b->times_taken;
    });
    for (const RoleStats *r : roles) {
      // A negative time is shown as 0, since the cast to unsigned would turn -5 into 4294967291
      // seconds. "played_value" keeps the number as recorded.
      guint32 played = r->time_played > 0 ? static_cast<guint32>(r->time_played) : 0;
      role_list.push_back(map_of("name", visible_text(r->role),
                                 "taken", std::to_string(r->times_taken),
                                 "score", std::to_string(r->score),
                                 "played", format_duration(played),
                                 "played_value", std::to_string(r->time_played)));
    }
  }
  context["has_roles"] = !role_list.empty();
  context["roles"] = std::move(role_list);

  merge(&context, rival_rows(p));

  // Keyed by name, a player's uses are of identifiers; keyed by
  // identifier, of names.
  bool by_id = config_->identity_mode == 1;
  context["names_title"] = std::string(by_id ? "Names used" : "Identifiers used");
  context["names_column"] = std::string(by_id ? "Name" : "Identifier");
  mstch::array name_list;
  for (const NameUse *use : records<NameUse>(p->name_uses)) {
    if (use->uses == 0) continue;  // seen, but in no line that counts
    // Identifiers are listed only where they name an account: not the
    // parser's one constant, nor the name standing in for none.
    if (!by_id && !(run_.platform_ids && use->name != nullptr && p->name != nullptr &&
                    std::strcmp(use->name, p->name) != 0)) {
      // Without platform_ids each use in name mode ends here, so "has_names" is false and the
      // titles set above have no list to head.
      continue;
    }
    name_list.push_back(map_of("name", visible_text(use->name),
                               "uses", std::to_string(use->uses),
                               "last", shown_time(use->last_used),
                               "last_value", std::to_string(use->last_used)));
  }
  context["has_names"] = !name_list.empty();
  context["names"] = name_list;

  // 0 sets no limit, so all the player's teamkills are listed; `true` asks for links as seen from
  // the players folder.
  merge(&context, teamkill_rows(p, 0, true));
  merge(&context, recent_matches(p));
  merge(&context, period_rows(p));
  merge(&context, figure_totals(p));
  mstch::array elsewhere;
  if (extras_.elsewhere != nullptr) {
    auto links = extras_.elsewhere->find(player_key(p, config_));
    if (links != extras_.elsewhere->end()) {
      for (const SiteLink &link : links->second) {
        // The address is built in steps: "../" leaves players/, then extras_.up and the link's own
        // address follow.
        elsewhere.push_back(map_of("label", link.label, "href", "../" + extras_.up + link.href,
                                   "current", link.current));
      }
    }
  }
  context["has_elsewhere"] = !elsewhere.empty();
  context["elsewhere"] = elsewhere;
  // False when the run writes no JSON, otherwise the bare file name, which works as a link because
  // both files share a folder.
  context["json"] = json_link(addresses_.path(p));
  // The page goes first: if it cannot be written, player_json() is not called. The result is true
  // only if everything asked for was written, and without JSON it is the page's result alone.
  return emit(addresses_.path(p), "player.mustache", context) && (!run_.json || player_json(p));
}

mstch::map SiteRenderer::recent_matches(const PlayerStats *p) const {
  mstch::array rows;
  auto found = played_.find(p);
  if (found != played_.end()) {
    for (const Played &entry : found->second) {
      // player_json() walks the same list and stops at the same limit, so the page and its JSON
      // show the same matches.
      if (rows.size() >= kRecentMatches) break;
      // `entry.match` is an index into the run's matches, so that vector must keep its order for
      // as long as played_ is in use.
      const Match &m = (*run_.matches)[entry.match];
      const MatchPlayer &mp = *entry.player;
      // The 0.0 only avoids a division by zero and is never shown: without deaths the row gets "-"
      // and an empty sort value. With 9 kills and 4 deaths both hold 2.25.
      double ratio = mp.deaths > 0 ? static_cast<double>(mp.kills) / mp.deaths : 0.0;
      mstch::map row{
          {"start", m.has_times ? shown_time(m.first_time) : std::string("-")},
          {"start_value", m.has_times ? std::to_string(m.first_time) : std::string()},
          {"file", visible_text(m.file.c_str())},
          {"href", match_href(entry.match, true)},
          {"maps", joined_maps(m)},
          {"kills", std::to_string(mp.kills)},
          {"deaths", std::to_string(mp.deaths)},
          {"ratio", mp.deaths > 0 ? shown_double(ratio, 2) : std::string("-")},
          {"ratio_value", mp.deaths > 0 ? exact_double(ratio) : std::string()},
          {"assists", m.has_extras ? std::to_string(mp.extras[kAssists]) : std::string("-")},
          {"damage", m.has_extras ? std::to_string(mp.extras[kDamage]) : std::string("-")}};
      // The skill columns must be added before push_back, which copies the row; a later change
      // would not reach the page.
      skill_columns(mp, &row);
      rows.push_back(row);
    }
  }
  return map_of("has_recent", !rows.empty(), "recent", std::move(rows));
}

// With the extra figures: the player's totals that are not 0, and the
// assists and damage columns of the match history.
mstch::map SiteRenderer::figure_totals(const PlayerStats *p) const {
  // Both keys are set to false rather than left out. "with_figures" tells whether the run has
  // extra figures at all, so it is true below even for a player whose totals are all 0.
  if (run_.extras == nullptr) return map_of("figures", false, "with_figures", false);
  auto found = run_.extras->find(player_key(p, config_));
  // A player without an entry gets a default Extras() instead of an error.
  Extras extras = found == run_.extras->end() ? Extras() : found->second;
  mstch::array figures;
  // The same index picks the total, its label and its member name, so kFigureLabels must stay in
  // the order of the extras' members.
  for (size_t i = 0; i < kExtraMembers; i++) {
    if (extras[i] == 0) continue;
    // The seconds are capped before they are narrowed to 32 bits, as 4294967296 would otherwise
    // wrap to 0. Only the shown duration is capped; "value" below carries the full total.
    std::string shown = i == kLiveSeconds ? format_duration(static_cast<guint32>(
                                                std::min<guint64>(extras[i], G_MAXUINT32)))
                                          : std::to_string(extras[i]);
    figures.push_back(map_of("label", std::string(kFigureLabels[i]), "key",
                             std::string(extra_member_name(i)), "value",
                             std::to_string(extras[i]), "shown", shown));
  }
  return map_of("figures", std::move(figures), "with_figures", true);
}

}  // namespace brindle
