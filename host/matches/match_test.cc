// match_test.cc: a match's kept bytes read back to the same match, and
// damaged bytes are refused rather than read as another match.
#include "host/matches/match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

brindle::Match sample_match() {
  brindle::Match m;
  m.file = std::string("a\0b\xff.log", 8);
  m.accepted = true;
  m.has_times = true;
  m.first_time = G_MININT32;
  m.last_time = -1;
  m.maps = {"de_harbor", "", std::string("\x01\0", 2)};
  brindle::MatchPlayer p;
  p.key = "Oskar";
  p.name = "<b>Oskar</b>";
  p.id = "STEAM_0:1:4242";
  p.team = "Blue";
  p.sequence = G_MAXINT32;
  p.kills = G_MAXUINT32;
  p.deaths = 7;
  p.teamkills = 1;
  p.suicides = -3;
  p.has_score = true;
  p.score = G_MININT32;
  p.time_played = 3600;
  p.skill = std::nan("");
  p.roles = {{"sniper", 3}, {"", -1}};
  p.json = "{\"name\":\"Oskar\"}";
  m.players = {p, brindle::MatchPlayer()};
  return m;
}

TEST(MatchBytes, ReadBackToTheSameMatch) {
  brindle::Match m = sample_match();
  std::string bytes = brindle::write_match(m);
  brindle::Match back;
  ASSERT_TRUE(brindle::read_match(bytes, &back));
  // Written again, the match gives the same bytes: every field came back,
  // the NaN's bits included.
  EXPECT_EQ(brindle::write_match(back), bytes);
  EXPECT_EQ(back.file, m.file);
  EXPECT_EQ(back.first_time, G_MININT32);
  EXPECT_EQ(back.players[0].score, G_MININT32);
  EXPECT_EQ(back.players[0].kills, G_MAXUINT32);
  EXPECT_TRUE(std::isnan(back.players[0].skill));
  EXPECT_EQ(back.maps[2], std::string("\x01\0", 2));
  EXPECT_EQ(back.kills(), static_cast<guint64>(G_MAXUINT32));
}

TEST(MatchBytes, DamagedBytesAreRefused) {
  std::string bytes = brindle::write_match(sample_match());
  brindle::Match back;
  for (size_t length = 0; length < bytes.size(); length++) {
    EXPECT_FALSE(brindle::read_match(bytes.substr(0, length), &back)) << length;
  }
  EXPECT_FALSE(brindle::read_match(bytes + "x", &back));
  std::string other_format = bytes;
  other_format[0] = 'B';
  EXPECT_FALSE(brindle::read_match(other_format, &back));
  // A length far past the end is refused, not allocated.
  std::string huge = bytes;
  size_t text_length_at = std::strlen("brindle-match 1\n");
  huge[text_length_at + 7] = '\x7f';
  EXPECT_FALSE(brindle::read_match(huge, &back));
}

}  // namespace
