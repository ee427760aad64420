// listen_flood.cc: a loopback sender for measuring `brindle listen`: LINES
// log lines, one R datagram each, from SENDERS sockets in turn, at RATE lines
// a second (0: as fast as the socket takes them). Prints what it sent and how
// fast; bench/listen_run.sh compares that with the collector's status.json.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double now_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: listen_flood PORT LINES [RATE [SENDERS]]\n");
    return 2;
  }
  int port = std::atoi(argv[1]);
  long lines = std::atol(argv[2]);
  double rate = argc > 3 ? std::atof(argv[3]) : 0;
  int senders = argc > 4 ? std::atoi(argv[4]) : 1;
  if (port <= 0 || port > 65535 || lines <= 0 || rate < 0 || senders <= 0) {
    std::fprintf(stderr, "listen_flood: bad arguments\n");
    return 2;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(port));
  std::vector<int> fds;
  for (int i = 0; i < senders; i++) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
      std::perror("listen_flood: socket");
      return 1;
    }
    fds.push_back(fd);
  }
  // A typical kill line, about 170 bytes.
  const std::string line =
      "L 11/03/2025 - 19:31:07: \"Sniper Wolf<12><STEAM_0:1:2345678><Blue>\" killed "
      "\"Rocket Jumper<7><STEAM_0:0:8765432><Red>\" with \"sniperrifle\" (headshot)\n";
  std::string start =
      "\xFF\xFF\xFF\xFFRL 11/03/2025 - 19:30:00: Log file started (file \"logs/L1.log\")\n";
  std::string datagram = "\xFF\xFF\xFF\xFFR" + line;
  for (int fd : fds) {
    sendto(fd, start.data(), start.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
  }
  long sent = 0;
  long failed = 0;
  double begin = now_seconds();
  while (sent + failed < lines) {
    long due = lines;
    if (rate > 0) {
      due = static_cast<long>((now_seconds() - begin) * rate) + 1;
      if (due > lines) due = lines;
    }
    while (sent + failed < due) {
      int fd = fds[static_cast<size_t>((sent + failed) % senders)];
      if (sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&to),
                 sizeof to) < 0) {
        failed++;
      } else {
        sent++;
      }
    }
  }
  double took = now_seconds() - begin;
  // The start lines count as sent lines too.
  std::printf("sent %ld lines (%ld refused by the local socket) in %.3f s: %.0f lines/s\n",
              sent + senders, failed, took, static_cast<double>(sent) / took);
  for (int fd : fds) close(fd);
  return 0;
}
