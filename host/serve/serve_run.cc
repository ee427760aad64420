// serve_run.cc: running `brindle serve` in tests.
#include "host/serve/serve_run.h"

#include "host/listen/listen_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace serve_run {

namespace {

// Starts the program as a child process and learns its ports from what it writes to standard
// error, so tests can let the system choose them. The constructor waits for the line with the
// site's address and fills in the ports. After that, err() collects new output without blocking,
// signal() passes signals on, and stop() ends the child and returns its status. All of them share
// the pipe and the text gathered in err_.
int port_after(const std::string &text, const std::string &mark) {
  size_t at = text.find(mark);
  if (at == std::string::npos) return 0;
  size_t colon = text.find(':', at + mark.size());
  return colon == std::string::npos ? 0 : std::atoi(text.c_str() + colon + 1);
}

}  // namespace

Server::Server(const std::vector<std::string> &args, const std::vector<std::string> &env) {
  std::vector<const char *> argv = {BRINDLE_PLUGIN_DIR "/brindle"};
  for (const std::string &arg : args) argv.push_back(arg.c_str());
  // The spawn call finds the end of the arguments by this null.
  argv.push_back(nullptr);
  gchar **environment = g_get_environ();
  for (const std::string &item : env) {
    size_t equals = item.find('=');
    environment = g_environ_setenv(environment, item.substr(0, equals).c_str(),
                                   item.substr(equals + 1).c_str(), TRUE);
  }
  // The child is left unreaped so that stop() can wait for it and read its exit status.
  gboolean started = g_spawn_async_with_pipes(
      BRINDLE_SOURCE_DIR, const_cast<gchar **>(argv.data()), environment,
      G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_, nullptr, nullptr, &err_fd_, nullptr);
  g_strfreev(environment);
  if (!started) {
    ADD_FAILURE() << "cannot start brindle serve";
    return;
  }
  // Without this, err() would hang whenever the child has nothing to say.
  fcntl(err_fd_, F_SETFL, fcntl(err_fd_, F_GETFL) | O_NONBLOCK);
  const std::string mark = "brindle serve: serving ";
  auto started_line = [&] {
    size_t at = err().find(mark);
    // The line's end is waited for as well, since a read may stop in the middle of the port
    // number.
    return at != std::string::npos && err_.find("/\n", at) != std::string::npos;
  };
  listen_run::wait_until([&] { return started_line() || waitpid(pid_, nullptr, WNOHANG) != 0; }, 30);
  size_t at = err_.find(mark);
  if (at == std::string::npos) {
    ADD_FAILURE() << "brindle serve did not start:\n" << err_;
    return;
  }
  // Searched from the site's own line on, so an address on an earlier line is not taken for it.
  port = port_after(err_.substr(at), " on http://");
  udp_port = port_after(err_, "brindle serve: receiving on ");
  http_port = port_after(err_, "brindle serve: receiving HTTP on ");
}

const std::string &Server::err() {
  char chunk[4096];
  for (;;) {
    ssize_t got = read(err_fd_, chunk, sizeof chunk);
    // Ends both at the end of the pipe (0) and when nothing is waiting (-1).
    if (got <= 0) break;
    err_.append(chunk, static_cast<size_t>(got));
  }
  return err_;
}

Server::~Server() {
  if (pid_ > 0) stop();
}

void Server::signal(int number) const {
  if (pid_ > 0) kill(pid_, number);
}

int Server::stop() {
  kill(pid_, SIGTERM);
  // Reads block again and go on to the end before waitpid. A child stuck writing to a full pipe
  // would otherwise never exit.
  fcntl(err_fd_, F_SETFL, fcntl(err_fd_, F_GETFL) & ~O_NONBLOCK);
  char chunk[4096];
  ssize_t got = 0;
  while ((got = read(err_fd_, chunk, sizeof chunk)) > 0) err_.append(chunk, static_cast<size_t>(got));
  close(err_fd_);
  int status = 0;
  waitpid(pid_, &status, 0);
  g_spawn_close_pid(pid_);
  // Keeps the destructor from stopping the child a second time, and makes signal() do nothing.
  pid_ = 0;
  // Death by a signal is told as a shell does: 128 + 15 = 143 for SIGTERM.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The newline stays with its line, so "a\nb" gives "a\n" and "b". An empty text gives no
    // lines.
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

}  // namespace serve_run
