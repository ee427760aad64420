// site_test.cc: the site's pieces: visible and escaped text, the name
// display, the thinned skill history, the charts, the atomic folder, the
// theme, the pages of a watched run over the samples, and `brindle site`
// end to end: the folder it refuses, the site it replaces, a failed run
// that leaves the old site standing, and the theme.
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/observe/observers.h"
#include "host/observe/rating_ledger.h"
#include "host/platform/host_layer.h"
#include "host/platform/weapon_awards.h"
#include "host/report/test_tree.h"
#include "host/site/html_text.h"
#include "host/site/log_name.h"
#include "host/site/player_address.h"
#include "host/site/site_files.h"
#include "host/site/site_output.h"
#include "host/site/site_renderer.h"
#include "host/site/site_test_kit.h"
#include "host/site/site_watch.h"
#include "host/site/svg_chart.h"
#include "host/text/text_format.h"
#include "tests/test_support.h"

namespace {

using testing_support::Plugins;
using testing_support::TempDir;

using site_test_kit::read_file;

bool exists(const std::string &path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

TEST(HtmlText, LogBytesBecomeVisibleEscapedText) {
  struct Case {
    std::string raw;
    std::string shown;  // visible_text, then html_escape
  };
  // Each raw text goes through visible_text first and html_escape second. A control byte becomes
  // its picture in Unicode: 0x01 turns into U+2401, a tab (0x09) into U+2409, and 0x7F, outside
  // that run, into U+2421. A byte that is not valid UTF-8 becomes U+FFFD. Text that already looks
  // escaped is escaped again, so a player called "&lt;b&gt;" is shown by those very characters.
  const Case cases[] = {
      {"Plain", "Plain"},
      {"<script>x</script>", "&lt;script&gt;x&lt;/script&gt;"},
      {"a\"b'c", "a&quot;b&#39;c"},
      {"&lt;b&gt;", "&amp;lt;b&amp;gt;"},
      {"J\xC3\xBCrgen", "J\xC3\xBCrgen"},
      {"bad\xFF", "bad\xEF\xBF\xBD"},
      {"\x01\x1B\x7F", "\xE2\x90\x81\xE2\x90\x9B\xE2\x90\xA1"},
      {"tab\tend", "tab\xE2\x90\x89" "end"},
  };
  for (const Case &c : cases) {
    // Raw holds control and broken bytes, so a failure prints it through PrintToString, which
    // writes them as escapes.
    EXPECT_EQ(brindle::html_escape(brindle::visible_text(c.raw.c_str())), c.shown)
        << testing::PrintToString(c.raw);
  }
  // Null counts as an empty text, so a caller need not test a missing string first.
  EXPECT_EQ(brindle::visible_text(nullptr), "");
}

TEST(ShownName, SplitsOnlyTheNameUidIdForm) {
  struct Case {
    const char *raw;
    const char *name;
    const char *id;
  };
  // The form is read from the end of the text: an ID that is not empty and holds no bracket,
  // before it a whole number that may be negative, and before that a NAME of at least one
  // character. When one of these is missing the whole text stays the name and the id is empty.
  // Both parts come back as visible text already, as the row with 0xFF and 0x01 shows, but they
  // are not HTML-escaped yet.
  const Case cases[] = {
      {"Mallory<7><STEAM_0:1:4242>", "Mallory", "STEAM_0:1:4242"},
      {"Bot<-1><BOT>", "Bot", "BOT"},
      {"A<b>c<12><ID>", "A<b>c", "ID"},        // NAME keeps its own brackets
      {"Plain", "Plain", ""},
      {"<7><ID>", "<7><ID>", ""},              // no NAME
      {"Name<><ID>", "Name<><ID>", ""},        // no uid digits
      {"Name<x7><ID>", "Name<x7><ID>", ""},    // uid not a number
      {"Name<7><>", "Name<7><>", ""},          // empty ID
      {"Name<7>ID>", "Name<7>ID>", ""},
      {"Name<7><I<D>", "Name<7><I<D>", ""},
      {"Name<7><ID> ", "Name<7><ID> ", ""},    // not at the end
      {"\xFF<1><\x01>", "\xEF\xBF\xBD", "\xE2\x90\x81"},
      {">", ">", ""},
  };
  for (const Case &c : cases) {
    brindle::ShownName shown = brindle::shown_name(c.raw);
    EXPECT_EQ(shown.name, c.name) << c.raw;
    EXPECT_EQ(shown.id, c.id) << c.raw;
  }
  EXPECT_EQ(brindle::shown_name(nullptr).name, "");
}

// A player's page is named from its key alone: a readable slug of ASCII
// letters and digits and a short hash of the key's exact bytes, so that
// neither the run's order nor any byte of log text reaches the path.
TEST(PlayerAddress, NamedFromTheKeyWithASlugAndAHashOfItsBytes) {
  struct Case {
    const char *key;
    const char *path;
  };
  // The slug is lower-case, and each run of other bytes becomes one '-', so the two bytes of the
  // u-umlaut give "j-rgen" and the leading "../../" gives nothing at all. A NAME<uid><ID> key
  // lends only its NAME to the slug, and a key without letters or digits gets "player". The rows
  // are also used by position below: cases[0] and cases[3] are the two keys of one player, so new
  // rows belong at the end.
  const Case cases[] = {
      {"Oskar", "players/oskar-702370082a6a.html"},
      {"oskar", "players/oskar-bd558de5f794.html"},  // case kept apart by the hash
      {"Mallory<3><STEAM_0:1:4242>", "players/mallory-af1a6c86a4e6.html"},
      {"STEAM_0:1:4242", "players/steam-0-1-4242-2ca36fcb5e92.html"},
      {"../../etc/passwd", "players/etc-passwd-3754d6cb3a38.html"},
      {"J\xC3\xBCrgen", "players/j-rgen-c58fb672c97f.html"},
      {"", "players/player-e3b0c44298fc.html"},
      {nullptr, "players/player-e3b0c44298fc.html"},
      // At most kPlayerSlugLength characters, never ending in '-'.
      {"abcdefghij klmnopqrst uvwxyzabc defghij",
       "players/abcdefghij-klmnopqrst-uvwxyzabc-d96df9c89907.html"},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
       "players/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa-e33cdf9c7f71.html"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(brindle::player_page_path(c.key), c.path) << (c.key ? c.key : "null");
  }
  // Keyed by id in identity mode 1, by name otherwise.
  GameStats *stats = tree_fixture::new_game();
  PlayerStats *oskar = tree_fixture::add_player(stats, "Oskar", "STEAM_0:1:4242");
  // The id is set by hand because mode 1 takes the key from this field, while mode 0 takes it from
  // the name. One player can then be asked for under both modes.
  oskar->id = tree_fixture::intern(stats, "STEAM_0:1:4242");
  HostConfig by_name{}, by_id{};
  by_id.identity_mode = 1;
  EXPECT_EQ(brindle::PlayerAddresses(stats, &by_name).path(oskar), cases[0].path);
  EXPECT_EQ(brindle::PlayerAddresses(stats, &by_id).path(oskar), cases[3].path);
  // Two keys of one slug whose short hashes meet both take the whole hash.
  PlayerStats *upper = tree_fixture::add_player(stats, "OSKAR");
  // Both spellings join the tree before the addresses are built from it, since a clash can only be
  // found when all the keys are there.
  PlayerStats *mixed = tree_fixture::add_player(stats, "oSkar");
  // The last argument cuts the hash to a single digit, which makes a clash easy to get. "Oskar"
  // has the digit 7 to itself and keeps the short form, although it shares the slug; "OSKAR" and
  // "oSkar" meet and both fall back to 64 digits. Neither of the two keeps the short path, so the
  // result does not hang on which one came first.
  brindle::PlayerAddresses short_hash(stats, &by_name, 1);
  EXPECT_EQ(short_hash.path(oskar), "players/oskar-7.html");
  EXPECT_EQ(short_hash.path(upper), brindle::player_page_path("OSKAR", 64));
  EXPECT_EQ(short_hash.path(mixed), brindle::player_page_path("oSkar", 64));
  EXPECT_NE(short_hash.path(upper), short_hash.path(mixed));
  // "players/" is 8 characters, "oskar" 5, the dash 1, the hash 64 and ".html" 5, 83 in all.
  EXPECT_EQ(short_hash.path(upper).size(), 8 + 5 + 1 + 64 + 5);
  tree_fixture::free_game(stats);
}

TEST(SkillHistory, KeepsEvenlyThinnedPointsAndAlwaysTheLast) {
  // The counts lie below, at and just above the capacity of 8, where thinning starts, and then far
  // beyond it, where points have been dropped many times over.
  for (int count : {1, 7, 8, 9, 100, 1001, 12345}) {
    brindle::SkillHistory history(8);
    // The time of a point is its index, so the gap between two kept times tells how many points
    // were added from one to the other. The weighted value is the negated index, which would show
    // the two values being swapped.
    for (int i = 0; i < count; i++) history.add(3, {i, i * 1.0, -i * 1.0});
    std::vector<brindle::ChartPoint> points = history.points(3);
    ASSERT_FALSE(points.empty());
    EXPECT_LE(points.size(), 9u) << count;  // 8 kept and the last
    // Thinning may not throw away too much either: from four points on, at least half the capacity
    // has to remain.
    EXPECT_GE(points.size(), std::min(count, 4)) << count;
    EXPECT_EQ(points.front().time, 0);
    EXPECT_EQ(points.back().time, count - 1);
    EXPECT_EQ(points.back().weighted_skill, -(count - 1.0));
    // Evenly: the kept ones are one stride apart.
    if (points.size() >= 3) {
      gint32 stride = points[1].time - points[0].time;
      // The loop stops before the last point, which is kept whatever the stride is and so may
      // stand closer to its neighbour. With 100 points and a stride of 16, for example, the times
      // would be 0, 16, 32 and so on to 96, and then 99, only 3 further.
      for (size_t i = 1; i + 1 < points.size(); i++) {
        EXPECT_EQ(points[i].time - points[i - 1].time, stride) << count;
      }
      EXPECT_LE(points.back().time - points[points.size() - 2].time, stride) << count;
    }
  }
  brindle::SkillHistory history;
  // A player who never had a point is no error: points() gives an empty list and has() gives
  // false.
  EXPECT_TRUE(history.points(1).empty());
  EXPECT_FALSE(history.has(1));
}

TEST(SvgChart, LabelsStayTextAndOddValuesDoNotBreakTheChart) {
  std::string bars = brindle::bar_chart_svg({{"<b onload=\"x\">'", 3}, {"rifle", 0}}, "t\"");
  EXPECT_EQ(bars.find("<b"), std::string::npos);
  EXPECT_NE(bars.find("&lt;b onload=&quot;x&quot;&gt;&#39;"), std::string::npos);
  EXPECT_NE(bars.find("aria-label=\"t&quot;\""), std::string::npos);
  EXPECT_EQ(brindle::bar_chart_svg({}, "t"), "");

  EXPECT_EQ(brindle::skill_chart_svg({}), "");
  EXPECT_EQ(brindle::skill_chart_svg({{10, NAN, 1.0}, {20, 1.0, INFINITY}}), "");
  // One point, equal values, the 32-bit time limits: still two lines.
  for (const auto &points : std::vector<std::vector<brindle::ChartPoint>>{
           {{1000, 5.0, 5.0}},
           {{0, -1e300, 1e300}, {2147483647, 1e300, -1e300}},
           {{-2147483647 - 1, 1000.0, 990.0}, {2147483647, 1010.0, 1000.0}}}) {
    std::string svg = brindle::skill_chart_svg(points);
    size_t lines = 0;
    for (size_t at = svg.find("<polyline"); at != std::string::npos;
         at = svg.find("<polyline", at + 1)) {
      lines++;
    }
    EXPECT_EQ(lines, 2u);
    EXPECT_NE(svg.find(">date</text>"), std::string::npos);
    EXPECT_NE(svg.find(">skill</text>"), std::string::npos);
  }
  // Over calendar time: two changes a minute apart stand together at the
  // left, one three days later at the right, with the first day, the day
  // halfway and the last below.
  std::string svg = brindle::skill_chart_svg(
      {{1700000000, 1000.0, 1000.0}, {1700000060, 1010.0, 1005.0}, {1700259260, 1020.0, 1010.0}});
  size_t skill = svg.find("<polyline class=\"line skill\" points=\"50.0,");
  ASSERT_NE(skill, std::string::npos) << svg;
  EXPECT_NE(svg.find(" 50.1,", skill), std::string::npos) << svg;
  EXPECT_EQ(svg.find("238.0,", skill), std::string::npos) << svg;
  EXPECT_NE(svg.find(" 426.0,", skill), std::string::npos) << svg;
  EXPECT_NE(svg.find(">2023-11-14</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">2023-11-16</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">2023-11-17</text>"), std::string::npos) << svg;
  // Within one day, the hours.
  std::string day = brindle::skill_chart_svg(
      {{1700000000, 1000.0, 1000.0}, {1700003600, 1010.0, 1005.0}});
  EXPECT_NE(day.find(">11-14 23:13</text>"), std::string::npos) << day;
  EXPECT_NE(day.find(">11-15 00:13</text>"), std::string::npos) << day;
  // Over two days the halfway day is one of them: each day is named once.
  std::string two = brindle::skill_chart_svg(
      {{1699990000, 1000.0, 1000.0}, {1700080000, 1010.0, 1005.0}});
  auto count = [&two](const std::string &text) {
    size_t n = 0;
    for (size_t at = two.find(text); at != std::string::npos; at = two.find(text, at + 1)) n++;
    return n;
  };
  EXPECT_EQ(count(">2023-11-14</text>"), 1u) << two;
  EXPECT_EQ(count(">2023-11-15</text>"), 1u) << two;
  EXPECT_EQ(count("class=\"tick date\""), 2u) << two;
  // Each change is a point that tells its date, zone and values.
  EXPECT_EQ(count("<circle class=\"point\" tabindex=\"0\""), 2u) << two;
  EXPECT_NE(two.find("<title>2023-11-15 21:26 CET: skill 1010.0, weighted skill 1005.0</title>"),
            std::string::npos)
      << two;
}

// With compressed copies each page, script and stylesheet gets FILE.gz,
// which unpacks to the same bytes; other files get none.
TEST(SiteWriter, CompressedCopiesUnpackToTheFileBesideThem) {
  TempDir dir;
  std::string out = dir.path + "/site";
  std::string error;
  brindle::SiteWriter writer;
  writer.set_compressed_copies(true);
  ASSERT_EQ(writer.open(out, &error), brindle::SiteFolderState::kReady) << error;
  std::string page = "<p>" + std::string(100000, 'x') + "</p>\n";
  const std::pair<const char *, std::string> files[] = {{"index.html", page},
                                                        {"players/a.html", "<p>a</p>\n"},
                                                        {"site-0123456789ab.js", ""},
                                                        {"style.css", "body {}\n"},
                                                        {"favicon.svg", "<svg/>"}};
  for (const auto &file : files) ASSERT_TRUE(writer.write(file.first, file.second, &error));
  ASSERT_TRUE(writer.commit(&error)) << error;
  for (const auto &file : files) {
    std::string name = file.first;
    bool copied = name.find(".svg") == std::string::npos;
    EXPECT_EQ(exists(out + "/" + name + ".gz"), copied) << name;
    if (!copied) continue;
    std::string packed = read_file(out + "/" + name + ".gz");
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(packed.substr(0, 2), "\x1f\x8b") << name;
    GZlibDecompressor *unpacker = g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP);
    GInputStream *raw = g_memory_input_stream_new_from_data(packed.data(),
                                                            static_cast<gssize>(packed.size()),
                                                            nullptr);
    GInputStream *stream = g_converter_input_stream_new(raw, G_CONVERTER(unpacker));
    std::string unpacked;
    char chunk[65536];
    gssize got;
    while ((got = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr)) > 0) {
      unpacked.append(chunk, static_cast<size_t>(got));
    }
    EXPECT_EQ(got, 0) << name;
    g_object_unref(stream);
    g_object_unref(raw);
    g_object_unref(unpacker);
    EXPECT_TRUE(unpacked == file.second) << name;
  }
  EXPECT_LT(read_file(out + "/index.html.gz").size(), page.size() / 10);
}

// The folder states SiteWriter meets, and what is left after each.
TEST(SiteWriter, ReplacesOnlyItsOwnSitesAndLeavesNoTrace) {
  enum Setup { kMissing, kEmpty, kOurs, kForeign, kFile };
  struct Case {
    Setup setup;
    brindle::SiteFolderState state;
  };
  // Only a folder that is missing, empty or carries the marker may be written to. Anything else at
  // that path, a plain file included, is refused, because a commit replaces the whole folder and
  // would take the contents with it.
  const Case cases[] = {
      {kMissing, brindle::SiteFolderState::kReady},
      {kEmpty, brindle::SiteFolderState::kReady},
      {kOurs, brindle::SiteFolderState::kReady},
      {kForeign, brindle::SiteFolderState::kRefused},
      {kFile, brindle::SiteFolderState::kRefused},
  };
  for (const Case &c : cases) {
    // Every state is tried with a commit and without one. Without it the writer is simply
    // destroyed, as happens when a run fails half-way, and the old state has to be there
    // afterwards.
    for (bool commit : {true, false}) {
      TempDir dir;
      std::string out = dir.path + "/site";
      if (c.setup == kFile) dir.write("site", "x");
      if (c.setup == kEmpty || c.setup == kOurs || c.setup == kForeign) g_mkdir(out.c_str(), 0755);
      if (c.setup == kOurs) {
        // The marker is an empty file: its presence alone makes the folder one of ours. old.html
        // beside it later tells whether the old contents were replaced or kept.
        dir.write(std::string("site/") + brindle::kSiteMarker, "");
        dir.write("site/old.html", "old");
      }
      if (c.setup == kForeign) dir.write("site/mine.txt", "keep");
      std::string error;
      {
        // The writer lives in a block of its own, so its destructor has run before the folder is
        // looked at. That is where the temporary folder of an uncommitted site has to disappear.
        brindle::SiteWriter writer;
        ASSERT_EQ(writer.open(out, &error), c.state) << c.setup;
        if (c.state == brindle::SiteFolderState::kReady) {
          // The players folder is not created by the test; write() makes the folders that a
          // relative path needs.
          ASSERT_TRUE(writer.write("players/1.html", "new", &error)) << error;
          if (commit) {
            ASSERT_TRUE(writer.commit(&error)) << error;
          }
        } else {
          EXPECT_FALSE(error.empty());
        }
      }
      bool written = c.state == brindle::SiteFolderState::kReady && commit;
      EXPECT_EQ(exists(out + "/players/1.html"), written) << c.setup;
      // The test never passes the marker to write(), so after a commit it is there because the
      // writer added it. Without that the next run would refuse its own site.
      EXPECT_EQ(exists(out + "/" + brindle::kSiteMarker), written || c.setup == kOurs);
      // The old page survives only where nothing was committed. After a commit it is gone even
      // though no new file has its name: the folder is exchanged as a whole, not merged.
      EXPECT_EQ(exists(out + "/old.html"), c.setup == kOurs && !commit) << c.setup;
      if (c.setup == kForeign) {
        EXPECT_EQ(read_file(out + "/mine.txt"), "keep");
      }
      if (c.setup == kFile) {
        EXPECT_EQ(read_file(out), "x");
      }
      // Nothing of the temporary or old folders beside it.
      std::set<std::string> names;
      GDir *listing = g_dir_open(dir.path.c_str(), 0, nullptr);
      while (const gchar *name = g_dir_read_name(listing)) names.insert(name);
      g_dir_close(listing);
      // The one case that leaves nothing behind is a missing folder without a commit. In the
      // others "site" is either newly written or was there from the start, and the listing must
      // hold that name and no second one.
      bool site_there = written || c.setup != kMissing;
      EXPECT_EQ(names, site_there ? std::set<std::string>{"site"} : std::set<std::string>{})
          << c.setup << " commit " << commit;
    }
  }
}

TEST(SiteFiles, ThemeReplacesFilesOfTheSameNameOnly) {
  brindle::SiteFiles files;
  // The built-in text is kept from before the theme is applied, to show that a theme without an
  // index.mustache leaves that template untouched.
  std::string builtin_index = files.get("index.mustache");
  ASSERT_FALSE(builtin_index.empty());
  ASSERT_FALSE(files.get("style.css").empty());
  TempDir theme;
  theme.write("style.css", "body { color: red; }");
  // This name is not among the built-in files. The theme still applies without an error, the file
  // is passed over, and get() answers an unknown name with an empty string.
  theme.write("unknown.mustache", "ignored");
  std::string error;
  ASSERT_TRUE(files.apply_theme(theme.path, &error)) << error;
  EXPECT_EQ(files.get("style.css"), "body { color: red; }");
  EXPECT_EQ(files.get("index.mustache"), builtin_index);
  EXPECT_EQ(files.get("unknown.mustache"), "");

  // A theme folder that cannot be read is an error that names the path, and it changes nothing:
  // the style sheet of the theme applied before stays in force.
  EXPECT_FALSE(files.apply_theme(theme.path + "/missing", &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  EXPECT_EQ(files.get("style.css"), "body { color: red; }");
}

// A watched run over the samples, rendered into memory.
struct SampleSite {
  // The order of the steps matters. The ban and the settings come first, because they shape the
  // tree while the logs are read. The watch has to be subscribed before the observers are
  // installed, and the history fills during generate(). Rendering comes last, when both the tree
  // and the history are complete. Googletest's ASSERT macros cannot be used in a constructor, so
  // failures here are EXPECTs, and each test asserts `ok` itself.
  explicit SampleSite(size_t per_page = 1000, size_t capacity = 500,
                      const std::vector<brindle::Match> *matches = nullptr,
                      size_t matches_per_page = 100,
                      const brindle::SiteExtras &extras = brindle::SiteExtras(),
                      unsigned threads = 0)
      : history(capacity) {
    brindle::host_ban_name("Cheater");
    plugins.config.min_rate_seconds = 60;
    plugins.config.weapon_awards_enabled = 1;
    plugins.config.weapon_awards = brindle::new_weapon_awards({"rocket", "knife"});
    // Declared outside the block below because it must outlive the observers that report to it,
    // and because its count of files is read after they are gone.
    brindle::SiteWatch watch(&history);
    {
      // The observers end with this block, once the logs are read, so none of them is installed
      // while the pages are rendered.
      brindle::Observers observers;
      watch.subscribe_to(&observers);
      std::string error;
      EXPECT_TRUE(observers.install(BRINDLE_PLUGIN_DIR, &plugins.config, &error)) << error;
      stats = plugins.generate(BRINDLE_SOURCE_DIR "/samples/logs");
    }
    EXPECT_NE(stats, nullptr);
    brindle::SiteRun run;
    run.files_read = watch.files().read();
    run.players_per_page = per_page;
    run.matches = matches;
    run.matches_per_page = matches_per_page;
    brindle::SiteFiles files;
    ok = brindle::render_site(stats, &plugins.config, run, history, files,
                              [this](const std::string &path, const std::string &text) {
                                std::lock_guard<std::mutex> lock(pages_mutex);
                                // A path that comes twice means two pages with one address. On
                                // disk the later would overwrite the earlier; here it fails the
                                // test.
                                EXPECT_EQ(pages.count(path), 0u) << path;
                                pages[path] = text;
                                return true;
                              },
                              extras, threads);
  }
  ~SampleSite() {
    // The tree is freed in the destructor's body, while the members still exist: plugins is needed
    // for the freeing and is itself destroyed only afterwards.
    plugins.free(stats);  // Plugins destroys the awards
  }
  Plugins plugins;
  brindle::SkillHistory history;
  GameStats *stats = nullptr;
  bool ok = false;
  // Sorted by path, so two renderings compare with a plain == on names and bytes, in whatever
  // order the threads delivered them.
  std::map<std::string, std::string> pages;
  std::mutex pages_mutex;  // the sink is called from the rendering threads
};

TEST(RenderSite, EveryPlayerHasAPageAndEveryLinkResolves) {
  SampleSite site;
  ASSERT_TRUE(site.ok);
  std::set<std::string> want = {"index.html", "weapons.html", "maps.html", "style.css",
                                "favicon.svg", "search-index.js"};
  for (GSList *it = site.stats->players.list; it != nullptr; it = it->next) {
    auto *player = static_cast<const PlayerStats *>(it->data);
    want.insert(brindle::player_page_path(player->name));  // the samples key players by name
    // The chart ends at the rating's final values, bit for bit.
    std::vector<brindle::ChartPoint> points = brindle::chart_points(site.history, player);
    if (!points.empty()) {
      EXPECT_EQ(std::memcmp(&points.back().skill, &player->skill, sizeof(double)), 0);
      EXPECT_EQ(std::memcmp(&points.back().weighted_skill, &player->weighted_skill,
                            sizeof(double)), 0);
    }
  }
  // The pages' one script, named by its content's hash, and the page for
  // addresses that name none.
  std::string script;
  for (const auto &page : site.pages) {
    if (page.first.rfind("site-", 0) == 0) script = page.first;
  }
  ASSERT_EQ(script.size(), std::string("site-0123456789ab.js").size()) << script;
  EXPECT_EQ(script.find_first_not_of("0123456789abcdef", 5), 17u) << script;
  EXPECT_EQ(site.pages[script], brindle::SiteFiles().get("table.js"));
  want.insert(script);
  want.insert("404.html");
  want.insert("search-index-0.js");  // the addresses of the search's first 64 players
  std::set<std::string> got;
  for (const auto &page : site.pages) got.insert(page.first);
  EXPECT_EQ(got, want);

  for (const auto &page : site.pages) {
    bool in_players = page.first.rfind("players/", 0) == 0;
    const std::string &text = page.second;
    if (page.first.size() > 5 && page.first.compare(page.first.size() - 5, 5, ".html") == 0) {
      // No script inline: each page loads the one file and nothing else.
      EXPECT_EQ(text.find("<script>"), std::string::npos) << page.first;
      std::string root = page.first == "404.html" ? "/" : in_players ? "../" : "";
      EXPECT_NE(text.find("<script src=\"" + root + script + "\"></script>"), std::string::npos)
          << page.first;
    }
    for (size_t at = text.find("href=\""); at != std::string::npos; at = text.find("href=\"", at + 1)) {
      size_t begin = at + 6, end = text.find('"', begin);
      ASSERT_NE(end, std::string::npos);
      std::string folder = in_players ? "players/" : "";
      std::string target = text.substr(begin, end - begin);
      if (target == "#main") continue;  // the skip link
      if (target.rfind("/", 0) == 0) {  // from the root, where the site is served
        target = target.substr(1);
        folder.clear();
      }
      while (target.rfind("../", 0) == 0) {
        ASSERT_EQ(folder, "players/") << page.first << " " << target;
        target = target.substr(3);
        folder.clear();
      }
      EXPECT_EQ(site.pages.count(folder + target), 1u) << page.first << " links " << target;
    }
  }
  // A player with rating changes has a chart.
  EXPECT_NE(site.pages[brindle::player_page_path("Oskar")].find("<polyline"), std::string::npos);
}

// Matches are paged newest first (a match without a time last), every
// match has its page, and the links of the match pages and of the players'
// recent matches resolve; a player the all-time tree lacks is not linked.
TEST(RenderSite, MatchPagesArePagedNewestFirstAndTheirLinksResolve) {
  std::vector<brindle::Match> matches;
  for (int i = 0; i < 5; i++) {
    brindle::Match m;
    m.file = "m" + std::to_string(i) + ".log";
    m.accepted = true;
    m.has_times = i != 2;
    m.first_time = 1762194600 + 3600 * i;
    m.last_time = m.first_time + 600;
    m.maps = {"de_harbor"};
    brindle::MatchPlayer oskar;
    oskar.key = oskar.name = "Oskar";
    oskar.kills = static_cast<guint32>(i);
    oskar.has_skill = true;
    oskar.skill_before = 1000.0;
    oskar.skill_after = 1001.25;
    brindle::MatchPlayer nobody;
    nobody.key = nobody.name = "Nobody<b>";
    m.players = {oskar, nobody};
    matches.push_back(m);
  }
  SampleSite site(1000, 500, &matches, 2);
  ASSERT_TRUE(site.ok);
  std::vector<std::string> order;
  for (const char *page : {"matches.html", "matches-2.html", "matches-3.html"}) {
    ASSERT_EQ(site.pages.count(page), 1u) << page;
    const std::string &text = site.pages[page];
    for (size_t at = text.find("href=\"matches/"); at != std::string::npos;
         at = text.find("href=\"matches/", at + 1)) {
      order.push_back(text.substr(at + 14, text.find('"', at + 14) - at - 14));
    }
  }
  // Each row links its match twice: from its start and from its log file.
  EXPECT_EQ(order, (std::vector<std::string>{"m4.log.html", "m4.log.html", "m3.log.html",
                                             "m3.log.html", "m1.log.html", "m1.log.html",
                                             "m0.log.html", "m0.log.html", "m2.log.html",
                                             "m2.log.html"}));
  EXPECT_EQ(site.pages.count("matches-4.html"), 0u);
  for (const auto &page : site.pages) {
    size_t slash = page.first.find('/');
    std::string folder = slash == std::string::npos ? "" : page.first.substr(0, slash + 1);
    const std::string &text = page.second;
    for (size_t at = text.find("href=\""); at != std::string::npos; at = text.find("href=\"", at + 1)) {
      size_t begin = at + 6, end = text.find('"', begin);
      std::string target = text.substr(begin, end - begin);
      if (target[0] == '#') continue;  // the skip link, within the page
      std::string from = folder;
      if (target.rfind("../", 0) == 0 || target.rfind("/", 0) == 0) {  // up, or from the root
        target = target.substr(target[0] == '/' ? 1 : 3);
        from.clear();
      }
      EXPECT_EQ(site.pages.count(from + target), 1u) << page.first << " links " << target;
    }
  }
  const std::string &match = site.pages["matches/m3.log.html"];
  EXPECT_NE(match.find("Nobody&lt;b&gt;"), std::string::npos);
  EXPECT_EQ(match.find("Nobody<b>"), std::string::npos);
  EXPECT_NE(match.find("+1.2"), std::string::npos);  // the rating change
  const std::string &oskar = site.pages[brindle::player_page_path("Oskar")];
  EXPECT_NE(oskar.find("Recent matches"), std::string::npos);
  EXPECT_NE(oskar.find("../matches/m4.log.html"), std::string::npos);
  EXPECT_NE(site.pages["index.html"].find("Latest matches"), std::string::npos);
}

// With room for a few points only, the watch shows the ledger a fraction
// of the events; every point kept is still a value the rating really had.
TEST(RenderSite, ThinnedChartsHoldOnlyRealRatingValues) {
  // For each player, by sequence, every pair of skill and weighted skill held during a full run.
  // The second run must number the players the same way, which it does because it reads the same
  // logs in the same order.
  std::map<gint32, std::set<std::pair<double, double>>> had;
  {
    Plugins plugins;
    brindle::host_ban_name("Cheater");
    // The ban and this setting repeat those of SampleSite. If they differed, the two runs would
    // rate differently and no thinned point could be found among the values collected here.
    plugins.config.min_rate_seconds = 60;
    brindle::RatingLedger ledger([&had](const brindle::RatingChange &change) {
      auto &values = had[change.player->sequence];
      // The value before a change is recorded too: a player's starting rating is never the result
      // of a change, yet a chart may begin with it.
      values.insert({change.skill_before, change.weighted_skill_before});
      values.insert({change.skill_after, change.weighted_skill_after});
    });
    brindle::Observers observers;
    ledger.subscribe_to(&observers);
    std::string error;
    ASSERT_TRUE(observers.install(BRINDLE_PLUGIN_DIR, &plugins.config, &error)) << error;
    GameStats *stats = plugins.generate(BRINDLE_SOURCE_DIR "/samples/logs");
    ASSERT_NE(stats, nullptr);
    plugins.free(stats);
  }
  SampleSite site(1000, 8);
  ASSERT_TRUE(site.ok);
  size_t thinned = 0;
  for (GSList *it = site.stats->players.list; it != nullptr; it = it->next) {
    auto *player = static_cast<const PlayerStats *>(it->data);
    std::vector<brindle::ChartPoint> points = site.history.points(player->sequence);
    // More than 20 different values are far more than the 8 the history holds, so for these
    // players points must have been dropped.
    if (had[player->sequence].size() > 20) {
      EXPECT_GE(points.size(), 4u) << player->name;
      thinned++;
    }
    EXPECT_LE(points.size(), 9u) << player->name;
    for (const brindle::ChartPoint &point : points) {
      // Looks the two doubles up as an exact pair. An averaged or interpolated point, or a skill
      // joined with the weighted skill of another moment, would not be found.
      EXPECT_EQ(had[player->sequence].count({point.skill, point.weighted_skill}), 1u)
          << player->name << " " << point.skill;
    }
    std::vector<brindle::ChartPoint> chart = brindle::chart_points(site.history, player);
    if (!chart.empty()) {
      EXPECT_EQ(std::memcmp(&chart.back().skill, &player->skill, sizeof(double)), 0);
    }
  }
  // Guards the test itself: without enough players who were thinned, the checks above would prove
  // little.
  EXPECT_GT(thinned, 10u);
}

// Pages are rendered on a pool of threads: every count of threads gives the
// pages of one thread, byte for byte.
TEST(RenderSite, ThreadsGiveThePagesOfOneThread) {
  SampleSite alone(10, 500, nullptr, 100, brindle::SiteExtras(), 1);
  ASSERT_TRUE(alone.ok);
  // Makes sure there is work to share out. With 25 players at 10 a page there are three index
  // pages, 25 player pages and five other files, 33 in all, so the 64 below asks for more threads
  // than there are pages.
  ASSERT_GT(alone.pages.size(), 25u);
  for (unsigned threads : {2u, 7u, 64u}) {
    SampleSite pool(10, 500, nullptr, 100, brindle::SiteExtras(), threads);
    ASSERT_TRUE(pool.ok) << threads;
    // Compared inside EXPECT_TRUE, as EXPECT_EQ would print both sets of pages in full on a
    // failure.
    EXPECT_TRUE(pool.pages == alone.pages) << threads << " threads";
  }
}

// Once the sink refused a file no page is begun: each thread finishes at
// most the page it had, and render_site reports the failure.
TEST(RenderSite, ARefusedFileStopsThePool) {
  SampleSite site;
  ASSERT_TRUE(site.ok);
  for (unsigned threads : {1u, 4u}) {
    std::mutex mutex;
    size_t calls = 0;
    brindle::SiteRun run;
    brindle::SiteFiles files;
    bool ok = brindle::render_site(site.stats, &site.plugins.config, run, site.history, files,
                                   [&](const std::string &, const std::string &) {
                                     std::lock_guard<std::mutex> lock(mutex);
                                     // The first two files are accepted, and the third and all
                                     // later ones are refused. Counting under the lock keeps the
                                     // total exact when several threads call at once.
                                     return ++calls < 3;
                                   },
                                   brindle::SiteExtras(), threads);
    EXPECT_FALSE(ok) << threads;
    EXPECT_GE(calls, 3u) << threads;
    // Two accepted files and at most one refused file per thread: exactly 3 calls on one thread,
    // between 3 and 6 on four. The number varies because the other threads may each be in the
    // middle of a page when the first refusal comes.
    EXPECT_LE(calls, 2u + threads) << threads;
  }
}

// Long tables are rendered in parts on the pool and spliced into their
// pages: 600 players on one leaderboard page and in one match (two teams)
// come out whole, in order, the same on one thread as on many, with no
// trace of the splicing.
TEST(RenderSite, LongTablesComeOutWholeAndInOrder) {
  const int count = 600;
  GameStats *stats = tree_fixture::new_game();
  brindle::Match match;
  match.file = "big.log";
  match.accepted = true;
  for (int i = 0; i < count; i++) {
    std::string name = brindle::format_text("P%03d", i);
    PlayerStats *p = tree_fixture::add_player(stats, name.c_str());
    p->skill = 2000.0 - i;  // ranked in the order of their names
    p->kills = static_cast<guint32>(count - i);
    brindle::MatchPlayer mp;
    mp.key = mp.name = name;
    mp.team = i % 7 == 0 ? "B" : "A";
    mp.kills = p->kills;  // the scoreboard's order too
    match.players.push_back(mp);
  }
  std::vector<brindle::Match> matches = {match};
  HostConfig config{};
  brindle::SkillHistory history(10);
  brindle::SiteFiles files;
  brindle::SiteRun run;
  run.players_per_page = 1000;
  run.matches = &matches;
  auto render = [&](unsigned threads) {
    std::map<std::string, std::string> pages;
    std::mutex mutex;
    EXPECT_TRUE(brindle::render_site(stats, &config, run, history, files,
                                     [&](const std::string &path, const std::string &text) {
                                       std::lock_guard<std::mutex> lock(mutex);
                                       pages[path] = text;
                                       return true;
                                     },
                                     brindle::SiteExtras(), threads));
    return pages;
  };
  std::map<std::string, std::string> pages = render(8);
  for (const auto &page : pages) {
    EXPECT_EQ(page.second.find('\x02'), std::string::npos) << page.first;
  }
  // The names in a table, in the order they come.
  auto names_in = [](const std::string &page, const std::string &from, const std::string &to) {
    size_t begin = page.find(from);
    std::string table = page.substr(begin, page.find(to, begin) - begin);
    std::vector<std::string> names;
    for (size_t at = table.find(">P"); at != std::string::npos; at = table.find(">P", at + 1)) {
      if (g_ascii_isdigit(table[at + 2])) names.push_back(table.substr(at + 1, 4));
    }
    return names;
  };
  std::vector<std::string> ranked, team_a, team_b;
  for (int i = 0; i < count; i++) {
    std::string name = brindle::format_text("P%03d", i);
    ranked.push_back(name);
    (i % 7 == 0 ? team_b : team_a).push_back(name);
  }
  EXPECT_EQ(names_in(pages["index.html"], "id=\"leaderboard\"", "</table>"), ranked);
  // A team's rows past the match page's share follow on its further
  // pages, in order.
  auto team_rows = [&](const std::string &team) {
    std::vector<std::string> names;
    std::string page = "matches/big.log.html";
    for (size_t n = 2; pages.count(page) != 0; n++) {
      std::string heading = "<h2>" + team + "</h2>";
      if (pages[page].find(heading) != std::string::npos) {
        std::vector<std::string> more = names_in(pages[page], heading, "</table>");
        names.insert(names.end(), more.begin(), more.end());
      }
      page = "matches/big.log~" + std::to_string(n) + ".html";
    }
    return names;
  };
  EXPECT_EQ(team_rows("Team A"), team_a);
  EXPECT_EQ(team_rows("Team B"), team_b);
  EXPECT_EQ(names_in(pages["matches/big.log.html"], "<h2>Team A</h2>", "</table>").size(), 300u);
  EXPECT_TRUE(render(1) == pages);
  tree_fixture::free_game(stats);
}

TEST(RenderSite, LongLeaderboardsSplitIntoLinkedPagesWithTheBannedLast) {
  SampleSite site(10);
  ASSERT_TRUE(site.ok);
  guint players = g_slist_length(site.stats->players.list);  // 25, one banned
  ASSERT_EQ(players, 25u);
  const char *names[] = {"index.html", "index-2.html", "index-3.html"};
  // The one banned player takes no place on the boards, which leaves 24 ranked players: 10, 10 and
  // 4.
  const size_t rows[] = {10, 10, 4};
  for (int i = 0; i < 3; i++) {
    const std::string &page = site.pages[names[i]];
    ASSERT_FALSE(page.empty()) << names[i];
    // Narrows the text to the leaderboard before rows are counted, because the last page has
    // another table for the banned.
    std::string leaderboard = page.substr(page.find("id=\"leaderboard\""));
    leaderboard = leaderboard.substr(0, leaderboard.find("</table>"));
    size_t row_count = 0;
    for (size_t at = leaderboard.find("<tr"); at != std::string::npos;
         at = leaderboard.find("<tr", at + 1)) {
      row_count++;
    }
    EXPECT_EQ(row_count, rows[i] + 1) << names[i];  // and the header row
    EXPECT_EQ(page.find("id=\"banned\"") != std::string::npos, i == 2) << names[i];
    // Every page links the first (the menu does too) and each other one.
    EXPECT_NE(page.find("href=\"index.html\""), std::string::npos) << names[i];
    for (const char *other : {names[1], names[2]}) {
      bool linked = page.find(std::string("href=\"") + other + "\"") != std::string::npos;
      // Compares pointers, not text. That works because `other` and names[i] both come from the
      // same array.
      EXPECT_EQ(linked, other != names[i]) << names[i] << " -> " << other;
    }
  }
  EXPECT_EQ(site.pages.count("index-4.html"), 0u);
  // Ranks go on across pages.
  EXPECT_NE(site.pages["index-3.html"].find("data-sort=\"24\">24</td>"), std::string::npos);
}

TEST(RenderSite, APeriodBoardIsItsLeaderboardPagesAloneWithEveryMoveInWords) {
  brindle::SiteExtras extras;
  extras.board_only = true;
  extras.board_file = "index-7d.html";
  extras.board_title = "Last 7 days";
  extras.boards = {{"All time", "index.html", false}, {"Last 7 days", "index-7d.html", true}};
  // Gives one path for everybody, so the links can simply be counted below. Nothing is rendered at
  // that path, which is as it should be on a board that borrows its player pages.
  extras.player_page = [](const PlayerStats *) { return std::string("players/all-time.html"); };
  std::unordered_map<std::string, brindle::RankMove> moves;
  // Entries are keyed by name, like the sample players. A player with an entry and a change of 0
  // is shown as "=", while one without an entry counts as new, so Ivo's line is not redundant. The
  // map is only borrowed by the extras and must live until the rendering is done.
  moves["Oskar"].change = 3;
  moves["Dmitri"].change = -1;
  moves["Ivo"].change = 0;
  moves["Alice"].is_new = true;
  extras.moves = &moves;
  extras.moves_since = "7 days ago";
  SampleSite site(10, 500, nullptr, 100, extras);
  ASSERT_TRUE(site.ok);
  std::set<std::string> written;
  for (const auto &page : site.pages) written.insert(page.first);
  // Further pages put their number before the extension of board_file: "index-7d.html" is followed
  // by "index-7d-2.html". Style sheet, search index and player pages are left to the all-time
  // site.
  EXPECT_EQ(written, (std::set<std::string>{"index-7d.html", "index-7d-2.html", "index-7d-3.html"}));
  std::string all;
  for (const auto &page : site.pages) all += page.second;
  const std::pair<const char *, const char *> cells[] = {
      {"\u25B23", "up 3 places since 7 days ago"},
      {"\u25BC1", "down 1 place since 7 days ago"},
      {"=", "no change since 7 days ago"},
      {"new", "new since 7 days ago"},
  };
  for (const auto &cell : cells) {
    // The symbol is hidden from screen readers, and the same sentence is given twice, as the
    // tooltip and as text that is not visible, so a move is never told by the symbol alone.
    std::string shown = std::string("title=\"") + cell.second + "\"><span aria-hidden=\"true\">" +
                        cell.first + "</span><span class=\"visually-hidden\">" + cell.second +
                        "</span>";
    EXPECT_NE(all.find(shown), std::string::npos) << cell.second;
  }
  // A ranked player missing from the earlier board is new, and every row
  // links the all-time page.
  auto count = [&all](const std::string &text) {
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) n++;
    return n;
  };
  // Equal counts mean that no link into players/ leads anywhere but to the all-time page. The
  // total of 25 includes the banned player, who is listed after the ranked ones.
  EXPECT_EQ(count("href=\"players/all-time.html\""), count("href=\"players/"));
  EXPECT_EQ(count("href=\"players/all-time.html\""), 25u);
  const std::string &first = site.pages["index-7d.html"];
  EXPECT_NE(first.find("href=\"index-7d-2.html\""), std::string::npos);
  EXPECT_NE(first.find("<a href=\"index-7d.html\" aria-current=\"page\">Last 7 days</a>"),
            std::string::npos);
  EXPECT_NE(first.find("<h2>Last 7 days"), std::string::npos);
  EXPECT_EQ(first.find("Top weapons"), std::string::npos) << "the all-time pages have them";
}

// `brindle site` end to end: the built program in the source folder, so
// the sample paths resolve.
using site_test_kit::brindle;
using site_test_kit::Result;

TEST(SiteCommand, WritesTheSamplesSiteAndReplacesItOnTheNextRun) {
  TempDir dir;
  std::string out = dir.path + "/site";
  Result first = brindle({"-c", "samples/brindle.ini", "site", out});
  ASSERT_EQ(first.status, 0) << first.err;
  // A successful run writes nothing to the error output, so a cron job that reports such output
  // stays quiet.
  EXPECT_EQ(first.err, "");
  for (std::string name : {std::string("index.html"), std::string("weapons.html"),
                           std::string("maps.html"), std::string("style.css"),
                           brindle::player_page_path("Oskar"), std::string(brindle::kSiteMarker)}) {
    EXPECT_TRUE(exists(out + "/" + name)) << name;
  }
  EXPECT_NE(read_file(out + "/index.html").find("Dmitri"), std::string::npos);
  // A file the last run did not write is gone after the next.
  dir.write("site/stale.html", "stale");
  Result second = brindle({"-c", "samples/brindle.ini", "site", out});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_FALSE(exists(out + "/stale.html"));
  EXPECT_TRUE(exists(out + "/" + brindle::player_page_path("Oskar")));
}

// From cron, a run over a folder that was emptied would have replaced a
// site of hundreds of players with an empty one and said nothing.
TEST(SiteCommand, AnEmptyRunLeavesTheSiteAsItWasUnlessAllowed) {
  TempDir dir;
  std::string out = dir.path + "/site";
  ASSERT_EQ(brindle({"-c", "samples/brindle.ini", "site", out}).status, 0);
  std::string before = read_file(out + "/index.html");
  g_mkdir((dir.path + "/empty").c_str(), 0755);
  g_mkdir((dir.path + "/rejected").c_str(), 0755);
  // Gives the second folder a file that is not a log. Having files to list is not enough: what
  // counts is that at least one was read.
  dir.write("rejected/notes.txt", "not a log\n");
  for (const char *logs : {"empty", "rejected"}) {
    Result result = brindle({"-c", "samples/brindle.ini", "site", out, dir.path + "/" + logs});
    EXPECT_EQ(result.status, 1) << logs;
    // The whole message is compared. It names both folders and the option that overrides the
    // refusal.
    EXPECT_EQ(result.err, "brindle: no log file was read from \"" + dir.path + "/" + logs +
                              "\"; \"" + out + "\" is left as it was (--allow-empty writes an "
                              "empty site)\n");
    EXPECT_EQ(read_file(out + "/index.html"), before) << logs;
    EXPECT_TRUE(exists(out + "/" + brindle::player_page_path("Oskar")));
  }
  Result allowed =
      brindle({"-c", "samples/brindle.ini", "--allow-empty", "site", out, dir.path + "/empty"});
  ASSERT_EQ(allowed.status, 0) << allowed.err;
  EXPECT_NE(read_file(out + "/index.html").find("No ranked players."), std::string::npos);
  // With the option the empty site really replaces the old one, down to the players' pages.
  EXPECT_FALSE(exists(out + "/" + brindle::player_page_path("Oskar")));
  // Nothing of the refused runs was left beside the site.
  GDir *listing = g_dir_open(dir.path.c_str(), 0, nullptr);
  std::set<std::string> names;
  while (const gchar *name = g_dir_read_name(listing)) names.insert(name);
  g_dir_close(listing);
  EXPECT_EQ(names, (std::set<std::string>{"site", "empty", "rejected"}));
}

TEST(SiteCommand, RefusesAFolderThatIsNotASiteOfOurs) {
  TempDir dir;
  std::string out = dir.path + "/www";
  g_mkdir(out.c_str(), 0755);
  // An index.html alone does not make the folder one of ours; without the marker it is refused,
  // and the file must come through unchanged.
  dir.write("www/index.html", "someone else's");
  Result result = brindle({"-c", "samples/brindle.ini", "site", out});
  // The tests expect 2 when the output folder or the theme cannot be used, and 1 when the logs
  // cannot be read or give nothing.
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("not a site written by brindle"), std::string::npos) << result.err;
  EXPECT_EQ(read_file(out + "/index.html"), "someone else's");
}

TEST(SiteCommand, AFailedRunLeavesTheOldSiteStanding) {
  TempDir dir;
  std::string out = dir.path + "/site";
  ASSERT_EQ(brindle({"-c", "samples/brindle.ini", "site", out}).status, 0);
  std::string before = read_file(out + "/index.html");
  Result result = brindle({"site", out, dir.path + "/no-such-logs"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("cannot read the log directory"), std::string::npos) << result.err;
  EXPECT_EQ(read_file(out + "/index.html"), before);
  // Nothing left beside it but what the first run keeps for the next.
  GDir *listing = g_dir_open(dir.path.c_str(), 0, nullptr);
  std::set<std::string> names;
  while (const gchar *name = g_dir_read_name(listing)) names.insert(name);
  g_dir_close(listing);
  EXPECT_EQ(names, (std::set<std::string>{"site", ".site.brindle-state"}));
}

TEST(SiteCommand, ThemeFilesReplaceTheBuiltInOnes) {
  TempDir dir;
  std::string out = dir.path + "/site";
  g_mkdir((dir.path + "/theme").c_str(), 0755);
  dir.write("theme/style.css", "/* ours */\n");
  // The footer is a template of its own that the pages include. Its {{version}} must still be
  // filled in, so the check below compares only the text in front of it.
  dir.write("theme/foot.mustache", "<footer>Our community · {{version}}</footer></body></html>\n");
  Result result = brindle({"-c", "samples/brindle.ini", "--theme", dir.path + "/theme", "site", out});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read_file(out + "/style.css"), "/* ours */\n");
  std::string index = read_file(out + "/index.html");
  EXPECT_NE(index.find("<footer>Our community · "), std::string::npos);
  // The rest of the page still comes from the built-in templates.
  EXPECT_NE(index.find("id=\"leaderboard\""), std::string::npos);

  Result missing =
      brindle({"--theme", dir.path + "/nothing", "site", dir.path + "/other", "samples/logs"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("theme folder"), std::string::npos) << missing.err;
  // A missing theme is noticed before the output folder is created.
  EXPECT_FALSE(exists(dir.path + "/other"));
}

TEST(SiteCommand, AccountIdsReadOutOfTheNamesShowApart) {
  // samples/real.ini reads NAME<uid><ID> names with platform_ids on: the
  // host cuts them, and the site shows the account id beside the name.
  TempDir dir;
  std::string out = dir.path + "/site";
  Result result = brindle({"-c", "samples/real.ini", "site", out});
  ASSERT_EQ(result.status, 0) << result.err;
  std::string index = read_file(out + "/index.html");
  EXPECT_NE(index.find("<th class=\"id\" data-type=\"text\">ID</th>"), std::string::npos);
  EXPECT_NE(index.find("<td class=\"id\">STEAM_0:"), std::string::npos);
  EXPECT_NE(index.find("title=\"STEAM_0:"), std::string::npos);
  EXPECT_EQ(index.find("&lt;STEAM_0:"), std::string::npos);  // no name keeps its id
}

// The page of the player named `name` in `index`: the link's target.
std::string page_of(const std::string &index, const std::string &name) {
  // Finds the first link whose whole text is the name, then goes back to the nearest href before
  // it, which belongs to the same link. The name must be given as it stands in the HTML. Without
  // such a link the result is empty.
  size_t at = index.find(">" + name + "</a>");
  if (at == std::string::npos) return "";
  size_t href = index.rfind("href=\"", at);
  size_t end = index.find('"', href + 6);
  return index.substr(href + 6, end - href - 6);
}

TEST(SiteCommand, BotsAndProvisionalPlayersApartAndNoPlaceholderIds) {
  TempDir dir;
  // Adds a [report] section to the sample settings, so that the threshold of 20 is known here and
  // can be expected word for word in the heading below.
  std::string ini = dir.write("ranks.ini", read_file(BRINDLE_SOURCE_DIR "/samples/real.ini") +
                                               "\n[report]\nrank_min_kills = 20\n");
  std::string out = dir.path + "/site";
  Result result = brindle({"-c", ini, "site", out});
  ASSERT_EQ(result.status, 0) << result.err;
  std::string index = read_file(out + "/index.html");
  auto section = [&](const std::string &id) {
    size_t at = index.find("<table id=\"" + id + "\"");
    // Cuts out one table by its id, up to its closing tag, so that a name can be looked for in one
    // group without being found in another. A table that is not on the page gives an empty string.
    return at == std::string::npos ? std::string() : index.substr(at, index.find("</table>", at) - at);
  };
  EXPECT_NE(index.find("<h2>Bots <small>not ranked</small></h2>"), std::string::npos);
  EXPECT_NE(index.find("<h2>Provisional (fewer than 20 kills, not ranked)</h2>"),
            std::string::npos);
  std::string bots = section("bots"), provisional = section("provisional");
  EXPECT_NE(bots.find(">Bot_Alpha</a>"), std::string::npos) << bots;
  EXPECT_NE(bots.find(">Bot_Bravo</a>"), std::string::npos) << bots;
  // Bots are left out of the ranking for what they are, and their rows must not call them banned.
  EXPECT_EQ(bots.find("banned"), std::string::npos) << bots;
  EXPECT_NE(provisional.find(">Guest_</a>"), std::string::npos) << provisional;
  EXPECT_EQ(section("leaderboard").find(">Guest_</a>"), std::string::npos);
  EXPECT_EQ(section("leaderboard").find(">Bot_Alpha</a>"), std::string::npos);
  // A bot has no account id: none on its page, none in its row.
  std::string bot_page = page_of(bots, "Bot_Alpha");
  ASSERT_NE(bot_page, "");
  std::string page = read_file(out + "/" + bot_page);
  EXPECT_EQ(page.find("player-id"), std::string::npos) << page;
  // The ID column remains for the whole table, so a bot's row keeps an empty cell there instead of
  // dropping it, which would shift the columns after it.
  EXPECT_NE(bots.find("<td class=\"id\"></td>"), std::string::npos) << bots;

  // Keyed by name without platform ids, every identifier is the parser's
  // one constant: no identifiers are listed, and no ID column.
  Result plain = brindle({"-c", "samples/brindle.ini", "site", dir.path + "/plain"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  std::string plain_index = read_file(dir.path + "/plain/index.html");
  EXPECT_EQ(plain_index.find("<th data-type=\"text\">ID</th>"), std::string::npos);
  std::string dmitri = read_file(dir.path + "/plain/" + page_of(plain_index, "Dmitri"));
  EXPECT_EQ(dmitri.find("Identifiers used"), std::string::npos);
  EXPECT_EQ(dmitri.find("40417"), std::string::npos);
  // Keyed by name with platform ids: the account ids are listed.
  std::string by_name = dir.write("by-name.ini", "[brindle]\nlog_dir = samples/real-logs\n"
                                                 "platform_ids = true\n");
  // log_dir in this ini is a relative path; it resolves because the program is started in the
  // source folder.
  Result named = brindle({"-c", by_name, "site", dir.path + "/named"});
  ASSERT_EQ(named.status, 0) << named.err;
  std::string named_index = read_file(dir.path + "/named/index.html");
  std::string bruno = read_file(dir.path + "/named/" + page_of(named_index, "Bruno"));
  EXPECT_NE(bruno.find("Identifiers used"), std::string::npos);
  EXPECT_NE(bruno.find("<td>STEAM_0:1:5102042</td>"), std::string::npos) << bruno;
  std::string alpha = read_file(dir.path + "/named/" + page_of(named_index, "Bot_Alpha"));
  // Even where account ids are listed, a bot has none, and its page leaves the section out
  // altogether.
  EXPECT_EQ(alpha.find("Identifiers used"), std::string::npos);
}

}  // namespace
