// aliases_test.cc: player tokens read through logscan, the platform_ids
// split and the [aliases] rewrite, and what each reference reads afterwards.
#include "host/observe/aliases.h"

#include <gtest/gtest.h>

#include <string>

#include "host/observe/platform_ids.h"
#include "tests/test_support.h"

namespace {

std::string text(const char *value) { return value == nullptr ? "(null)" : value; }

TEST(Aliases, ReferencesAndTokensReadAsTheCanonicalPlayer) {
  struct Row {
    const char *token;
    bool platform_ids;
    gint32 identity_mode;
    const char *name, *team, *aux_id, *id;  // the reference afterwards
  };
  const std::vector<std::pair<std::string, std::vector<std::string>>> aliases = {
      {"Ann", {"A", "Annabelle (2)"}}, {"STEAM_0:1:1", {"STEAM_0:1:9", "Bot Bob"}}};
  const Row rows[] = {
      // By name: longer and shorter canonical names; the team moves along.
      {"A<Red>", false, 0, "Ann", "Red", "417", "40417"},
      {"Annabelle (2)<Blue>", false, 0, "Ann", "Blue", "417", "40417"},
      {"A<>", false, 0, "Ann", nullptr, "417", "40417"},
      {"Ann<Red>", false, 0, "Ann", "Red", "417", "40417"},
      {"Bea<Red>", false, 0, "Bea", "Red", "417", "40417"},
      // After the platform split: the user number and the account id move
      // along, and an id that names no account (the name) reads as the new name.
      {"A<7><STEAM_0:1:5><Red>", true, 0, "Ann", "Red", "7", "STEAM_0:1:5"},
      {"Annabelle (2)<7><STEAM_0:1:5><Red>", true, 0, "Ann", "Red", "7", "STEAM_0:1:5"},
      {"A<7><BOT><Red>", true, 0, "Ann", "Red", "7", "Ann"},
      // By id: the name stays; a name standing for no account is an id too.
      {"Ann<3><STEAM_0:1:9><Red>", true, 1, "Ann", "Red", "3", "STEAM_0:1:1"},
      {"Bot Bob<3><BOT><Red>", true, 1, "Bot Bob", "Red", "3", "STEAM_0:1:1"},
      {"A<3><STEAM_0:1:2><Red>", true, 1, "A", "Red", "3", "STEAM_0:1:2"},
  };
  testing_support::Plugins plugins;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.token);
    GString *token = g_string_new(row.token);
    gsize length = token->len;
    PlayerRef ref{};
    ASSERT_EQ(plugins.parse_player(token, &ref, &plugins.config), 1);
    brindle::PlatformIds split;
    if (row.platform_ids) split.after_parse_player(token, &ref, 1);
    brindle::Aliases adapter(aliases, row.identity_mode);
    EXPECT_EQ(adapter.after_parse_player(token, &ref, 1), 1);
    EXPECT_EQ(text(ref.name), text(row.name));
    EXPECT_EQ(text(ref.team), text(row.team));
    EXPECT_EQ(text(ref.aux_id), text(row.aux_id));
    EXPECT_EQ(text(ref.id), text(row.id));
    // The rating reads a third player's name from the token's text.
    EXPECT_EQ(std::string(token->str), text(row.name));
    EXPECT_GE(token->len, length);
    g_string_free(token, TRUE);
  }
}

TEST(Aliases, AFailedParseIsLeftAlone) {
  brindle::Aliases adapter({{"Ann", {"A"}}}, 0);
  GString *token = g_string_new("A");
  PlayerRef ref{};
  ref.name = token->str;
  EXPECT_EQ(adapter.after_parse_player(token, &ref, 0), 0);
  EXPECT_STREQ(token->str, "A");
  g_string_free(token, TRUE);
}

}  // namespace
