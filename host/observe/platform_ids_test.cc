// platform_ids_test.cc: player tokens of real servers read through logscan
// and the platform_ids rewrite.
#include "host/observe/platform_ids.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_support.h"

namespace {

struct Row {
  const char *token;
  bool parsed;        // logscan's parse_player accepts it
  bool rewritten;     // the platform_ids form was found
  const char *name, *team, *aux_id, *id;  // the reference afterwards
};

const Row kRows[] = {
    {"Name<Team>", true, false, "Name", "Team", "417", "40417"},
    {"Name<7><STEAM_0:1:123><Red>", true, true, "Name", "Red", "7", "STEAM_0:1:123"},
    {"Name<7><[U:1:375768464]><Blue>", true, true, "Name", "Blue", "7", "[U:1:375768464]"},
    {"Bot Bob<12><BOT><Red>", true, true, "Bot Bob", "Red", "12", "Bot Bob"},
    {"Lan<3><STEAM_ID_LAN><>", true, true, "Lan", nullptr, "3", "Lan"},
    {"Wait<4><STEAM_ID_PENDING><Red>", true, true, "Wait", "Red", "4", "Wait"},
    {"Tv<5><HLTV><>", true, true, "Tv", nullptr, "5", "Tv"},
    {"Empty<6><><Red>", true, true, "Empty", "Red", "6", "Empty"},
    // The rightmost split wins: the name itself may hold brackets.
    {"A<b>c<8><STEAM_1:0:9><Red>", true, true, "A<b>c", "Red", "8", "STEAM_1:0:9"},
    {"<7><STEAM_0:1:1><Red>", true, false, "<7><STEAM_0:1:1>", "Red", "417", "40417"},
    {"Name<x7><STEAM_0:1:1><Red>", true, false, "Name<x7><STEAM_0:1:1>", "Red", "417", "40417"},
    {"Name<><STEAM_0:1:1><Red>", true, false, "Name<><STEAM_0:1:1>", "Red", "417", "40417"},
    {"Name<7><A>B><Red>", true, false, "Name<7><A>B>", "Red", "417", "40417"},
    {"Name<7>STEAM<Red>", true, false, "Name<7>STEAM", "Red", "417", "40417"},
    {"NoBrackets", false, false, nullptr, nullptr, nullptr, nullptr},
};

std::string text(const char *value) { return value == nullptr ? "(null)" : value; }

TEST(PlatformIds, TokensAndTheReferenceEachGives) {
  testing_support::Plugins plugins;
  for (const Row &row : kRows) {
    GString *token = g_string_new(row.token);
    PlayerRef ref{};
    int parsed = plugins.parse_player(token, &ref, &plugins.config);
    ASSERT_EQ(parsed == 1, row.parsed) << row.token;
    if (!row.parsed) {
      g_string_free(token, TRUE);
      continue;
    }
    brindle::PlatformIds adapter;
    EXPECT_EQ(adapter.after_parse_player(token, &ref, parsed), 1);
    EXPECT_EQ(text(ref.name), text(row.name)) << row.token;
    EXPECT_EQ(text(ref.team), text(row.team)) << row.token;
    EXPECT_EQ(text(ref.aux_id), text(row.aux_id)) << row.token;
    EXPECT_EQ(text(ref.id), text(row.id)) << row.token;
    // The token reads as the name, as the rating expects of a third player.
    EXPECT_EQ(std::string(token->str), text(row.name)) << row.token;
    // Once split, a second pass finds no more to split.
    EXPECT_FALSE(brindle::apply_platform_ids(token, &ref)) << row.token;
    g_string_free(token, TRUE);
  }
}

TEST(PlatformIds, FailedParseIsLeftAlone) {
  brindle::PlatformIds adapter;
  GString *token = g_string_new("Name<7><STEAM_0:1:1>");
  PlayerRef ref{};
  ref.name = token->str;
  EXPECT_EQ(adapter.after_parse_player(token, &ref, 0), 0);
  EXPECT_STREQ(token->str, "Name<7><STEAM_0:1:1>");
  g_string_free(token, TRUE);
}

}  // namespace
