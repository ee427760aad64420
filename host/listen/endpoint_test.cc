// endpoint_test.cc: ADDR:PORT texts, sender addresses, folder names and the
// [listen] sources items.
#include "host/listen/endpoint.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstring>

namespace brindle {
namespace {

// Checks the address functions against each other and against fixed texts. Accepted texts go
// through parse_endpoint and come back as display text and folder name; socket structures are
// filled and read back; parse_sources is given good lists and then bad ones. Endpoints are
// compared through endpoint_text and endpoint_key, as Endpoint has no comparison of its own.
TEST(Endpoint, TextsReadBackAsTheyAreWritten) {
  struct Case {
    const char *text;
    const char *shown;   // null: refused
    const char *folder;
  } cases[] = {
      {"0.0.0.0:27500", "0.0.0.0:27500", "0.0.0.0_27500"},
      {"203.0.113.5:27015", "203.0.113.5:27015", "203.0.113.5_27015"},
      {"127.0.0.1:0", "127.0.0.1:0", "127.0.0.1_0"},
      {"[::]:27500", "[::]:27500", "0--0_27500"},
      {"[2001:db8::1]:65535", "[2001:db8::1]:65535", "2001-db8--1_65535"},
      {"[::1]:27015", "[::1]:27015", "0--1_27015"},
      {"[fe80::]:1", "[fe80::]:1", "fe80--0_1"},
      {"127.0.0.1", nullptr, nullptr},
      {"127.0.0.1:", nullptr, nullptr},
      {"127.0.0.1:65536", nullptr, nullptr},
      {"127.0.0.1:+80", nullptr, nullptr},
      {"127.0.0.1:-1", nullptr, nullptr},
      {"127.0.0.1:80x", nullptr, nullptr},
      {"127.1:80", nullptr, nullptr},
      {"256.0.0.1:80", nullptr, nullptr},
      {"game.example:27015", nullptr, nullptr},
      {"::1:27015", nullptr, nullptr},
      {"[::1]27015", nullptr, nullptr},
      {"[::1:27015", nullptr, nullptr},
      {"[127.0.0.1]:80", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    Endpoint endpoint;
    std::string error;
    bool ok = parse_endpoint(c.text, &endpoint, &error);
    // A null `shown` marks a refusal. The assertion ends the test on a mismatch, since the checks
    // below need a parsed endpoint or an error.
    ASSERT_EQ(ok, c.shown != nullptr) << c.text << ": " << error;
    if (!ok) {
      // Only the presence of a reason is checked here, not its wording.
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(endpoint_text(endpoint), c.shown);
    // Covers the added zeros: "::" has an empty group at both ends and becomes "0--0", "::1" only
    // at the front, "fe80::" only at the end.
    EXPECT_EQ(endpoint_folder_name(endpoint), c.folder);
  }
}

// Covers both directions of the socket conversion for each family, then the IPv4-mapped form. The
// keys matter most here, because they decide whether a sender and a configured address are the
// same.
TEST(Endpoint, SocketAddressesRoundTripAndMappedIpv4IsIpv4) {
  for (const char *text : {"198.51.100.7:27016", "[2001:db8::7]:27016"}) {
    Endpoint endpoint;
    std::string error;
    ASSERT_TRUE(parse_endpoint(text, &endpoint, &error)) << error;
    sockaddr_storage address;
    // The returned length is passed on below, because endpoint_from_socket refuses a length too
    // small for the family.
    socklen_t length = endpoint_to_socket(endpoint, &address);
    Endpoint back;
    ASSERT_TRUE(endpoint_from_socket(reinterpret_cast<sockaddr *>(&address), length, &back));
    EXPECT_EQ(endpoint_text(back), text);
    EXPECT_EQ(endpoint_key(back), endpoint_key(endpoint));
  }
  // An IPv4 sender seen through an IPv6 socket matches its IPv4 item.
  sockaddr_in6 mapped{};
  // Built by hand, as endpoint_to_socket writes an IPv4 endpoint as sockaddr_in and would not give
  // the mapped form.
  mapped.sin6_family = AF_INET6;
  mapped.sin6_port = htons(27015);
  ASSERT_EQ(inet_pton(AF_INET6, "::ffff:203.0.113.5", &mapped.sin6_addr), 1);
  Endpoint seen;
  ASSERT_TRUE(endpoint_from_socket(reinterpret_cast<sockaddr *>(&mapped), sizeof mapped, &seen));
  Endpoint listed;
  std::string error;
  ASSERT_TRUE(parse_endpoint("203.0.113.5:27015", &listed, &error));
  // Equal although one came from a sockaddr_in6 and the other from IPv4 text: both hold AF_INET
  // and the same four bytes.
  EXPECT_EQ(endpoint_key(seen), endpoint_key(listed));
  EXPECT_EQ(endpoint_folder_name(seen), "203.0.113.5_27015");
  // Same address, other port: another source.
  ASSERT_TRUE(parse_endpoint("203.0.113.5:27016", &listed, &error));
  EXPECT_NE(endpoint_key(seen), endpoint_key(listed));
}

TEST(Endpoint, SourcesItemsAreCheckedOneByOne) {
  std::vector<NamedSource> sources;
  std::string error;
  // Two families, and a name using '-', '.', '_' and a digit, so that the permitted punctuation is
  // covered too.
  ASSERT_TRUE(parse_sources({"203.0.113.5:27015=main", "[2001:db8::1]:27016=arena-2.eu_x"},
                            &sources, &error))
      << error;
  ASSERT_EQ(sources.size(), 2u);
  // The result keeps the order of the items.
  EXPECT_EQ(sources[0].name, "main");
  EXPECT_EQ(endpoint_text(sources[0].endpoint), "203.0.113.5:27015");
  EXPECT_EQ(sources[1].name, "arena-2.eu_x");
  EXPECT_EQ(endpoint_text(sources[1].endpoint), "[2001:db8::1]:27016");

  // `error` is the full message where the wording matters; null means that only the item named at
  // its start is checked.
  struct Bad {
    std::vector<std::string> items;
    const char *error;
  } bad[] = {
      {{"203.0.113.5:27015"}, "item \"203.0.113.5:27015\": is not ADDR:PORT=NAME"},
      {{"203.0.113.5:27015="}, "item \"203.0.113.5:27015=\": the name must be 1 to 64 letters, "
                               "digits, '.', '_' or '-', not beginning with '.'"},
      {{"203.0.113.5:27015=.."}, nullptr},
      {{"203.0.113.5:27015=a/b"}, nullptr},
      {{"203.0.113.5:27015=a b"}, nullptr},
      {{"203.0.113.5:27015=status.json"}, nullptr},
      {{"203.0.113.5:27015=" + std::string(65, 'a')}, nullptr},
      {{"203.0.113.5:0=main"}, "item \"203.0.113.5:0=main\": port 0 is no sender's port"},
      {{"203.0.113.5=main"}, nullptr},
      {{"a=b=c"}, nullptr},
      {{"203.0.113.5:27015=main", "203.0.113.5:27015=other"},
       "item \"203.0.113.5:27015=other\": the address is given twice"},
      {{"203.0.113.5:27015=main", "203.0.113.5:27016=main"},
       "item \"203.0.113.5:27016=main\": the name is given twice"},
  };
  for (const Bad &b : bad) {
    // Emptied before each case, so the check below shows that a failed call added nothing, even
    // when the first of two items was good.
    sources.clear();
    error.clear();
    EXPECT_FALSE(parse_sources(b.items, &sources, &error)) << b.items.back();
    EXPECT_TRUE(sources.empty());
    if (b.error != nullptr) {
      EXPECT_EQ(error, b.error);
    } else {
      // rfind with position 0 matches only at the start. The last item is the faulty one in each
      // row.
      EXPECT_EQ(error.rfind("item \"" + b.items.back() + "\": ", 0), 0u) << error;
    }
  }
  // The longest name that is accepted; the table above refuses 65 letters.
  EXPECT_TRUE(valid_source_name(std::string(64, 'a')));
  EXPECT_FALSE(valid_source_name(".hidden"));
}

}  // namespace
}  // namespace brindle
