// site_output.cc: build beside, then rename into place.
#include "host/site/site_output.h"

#include <gio/gio.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "host/platform/file_tree.h"

namespace brindle {

const char kSiteMarker[] = ".brindle-site";

namespace {

std::string errno_text(int code) { return std::strerror(code); }

// True when `dir` holds no entry at all.
bool is_empty_dir(const std::string &dir) {
  GDir *listing = g_dir_open(dir.c_str(), 0, nullptr);
  if (listing == nullptr) return false;
  bool empty = g_dir_read_name(listing) == nullptr;
  g_dir_close(listing);
  return empty;
}

// True when no file lies anywhere under `dir`.
bool holds_no_file(const std::string &dir) {
  GDir *listing = g_dir_open(dir.c_str(), 0, nullptr);
  if (listing == nullptr) return true;
  bool none = true;
  while (const gchar *name = g_dir_read_name(listing)) {
    std::string path = dir + "/" + name;
    if (!g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) || g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK) ||
        !holds_no_file(path)) {
      none = false;
      break;
    }
  }
  g_dir_close(listing);
  return none;
}

std::string parent_of(const std::string &path) {
  gchar *parent = g_path_get_dirname(path.c_str());
  std::string out = parent;
  g_free(parent);
  return out;
}

std::string base_of(const std::string &path) {
  gchar *base = g_path_get_basename(path.c_str());
  std::string out = base;
  g_free(base);
  return out;
}

// A new empty folder beside `out` named .<base>.<what>-XXXXXX.
std::string make_beside(const std::string &out, const char *what) {
  std::string pattern = parent_of(out) + "/." + base_of(out) + "." + what + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (g_mkdtemp(buffer.data()) == nullptr) return "";
  return buffer.data();
}

}  // namespace

SiteWriter::~SiteWriter() {
  if (!committed_ && !temp_.empty()) remove_tree(temp_);
  if (!state_temp_.empty()) remove_tree(state_temp_);
}

std::string SiteWriter::state_dir() const {
  return parent_of(out_) + "/." + base_of(out_) + ".brindle-state";
}

std::string SiteWriter::old_state_dir() const {
  std::string dir = state_dir();
  return g_file_test(dir.c_str(), G_FILE_TEST_IS_DIR) ? dir : std::string();
}

// The new state in place of the old. It only saves work: where it cannot
// be put in place, the next build does that work again.
void SiteWriter::keep_state() {
  std::string dir = state_dir();
  if (holds_no_file(state_temp_)) {
    // Nothing to keep: an old state would only be stale.
    if (g_file_test(dir.c_str(), G_FILE_TEST_IS_DIR)) remove_tree(dir);
    return;  // the destructor removes the new state
  }
  if (renameat2(AT_FDCWD, state_temp_.c_str(), AT_FDCWD, dir.c_str(), RENAME_EXCHANGE) != 0 &&
      std::rename(state_temp_.c_str(), dir.c_str()) != 0) {
    return;  // the destructor removes the new state
  }
  // Exchanged: the temporary name holds the old state. Renamed: it is gone.
  if (g_file_test(state_temp_.c_str(), G_FILE_TEST_EXISTS)) remove_tree(state_temp_);
  state_temp_.clear();
}

SiteFolderState SiteWriter::open(const std::string &out_dir, std::string *error) {
  out_ = out_dir;
  while (out_.size() > 1 && out_.back() == '/') out_.pop_back();
  struct stat info;
  if (lstat(out_.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) {
      *error = "\"" + out_dir + "\" is a symbolic link; give the folder it points to";
      return SiteFolderState::kRefused;
    }
    if (!S_ISDIR(info.st_mode)) {
      *error = "\"" + out_dir + "\" exists and is not a folder";
      return SiteFolderState::kRefused;
    }
    std::string marker = out_ + "/" + kSiteMarker;
    if (!g_file_test(marker.c_str(), G_FILE_TEST_IS_REGULAR) && !is_empty_dir(out_)) {
      *error = "\"" + out_dir + "\" is not empty and not a site written by brindle (it has no " +
               kSiteMarker + " file); give an empty or new folder";
      return SiteFolderState::kRefused;
    }
    existed_ = true;
  } else if (errno != ENOENT) {
    *error = "cannot use \"" + out_dir + "\": " + errno_text(errno);
    return SiteFolderState::kFailed;
  }
  temp_ = make_beside(out_, "new");
  if (temp_.empty()) {
    *error = "cannot make a folder beside \"" + out_dir + "\": " + errno_text(errno);
    return SiteFolderState::kFailed;
  }
  // mkdtemp makes it 0700; a site is for a web server to read.
  g_chmod(temp_.c_str(), 0755);
  state_temp_ = make_beside(out_, "state-new");
  if (state_temp_.empty()) {
    *error = "cannot make a folder beside \"" + out_dir + "\": " + errno_text(errno);
    return SiteFolderState::kFailed;
  }
  return SiteFolderState::kReady;
}

// Safe to call from several threads at once: each file is its own, and
// the folders are made with g_mkdir_with_parents, which takes a folder made
// meanwhile by another thread as made. The whole content goes to the file
// in one write where the kernel takes it so.
std::string gzip_bytes(const std::string &content) {
  GZlibCompressor *compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, 6);
  std::string out;
  out.resize(content.size() / 2 + 64);
  const char *in = content.data();
  size_t in_left = content.size();
  size_t written = 0;
  for (;;) {
    gsize read = 0, made = 0;
    GError *failure = nullptr;
    GConverterResult result = g_converter_convert(
        G_CONVERTER(compressor), in, in_left, &out[written], out.size() - written,
        G_CONVERTER_INPUT_AT_END, &read, &made, &failure);
    in += read;
    in_left -= read;
    written += made;
    if (result == G_CONVERTER_FINISHED) break;
    bool no_room = result != G_CONVERTER_ERROR ||
                   g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_NO_SPACE);
    if (failure != nullptr) g_error_free(failure);
    if (!no_room) break;
    if (out.size() - written < 4096) out.resize(out.size() * 2 + 4096);
  }
  g_object_unref(compressor);
  out.resize(written);
  return out;
}

bool SiteWriter::write(const std::string &relative, const std::string &content,
                       std::string *error) const {
  bool kept = false;
  if (!write_one(relative, content, error, &kept)) return false;
  if (!compressed_) return true;
  for (const char *kind : {".html", ".js", ".css"}) {
    size_t n = std::strlen(kind);
    if (relative.size() > n && relative.compare(relative.size() - n, n, kind) == 0) {
      // The old copy of an unchanged file was made from the same bytes.
      if (kept && link_old(relative + ".gz")) return true;
      return write_one(relative + ".gz", gzip_bytes(content), error, &kept);
    }
  }
  return true;
}

// The old site's file of the same path, linked into the new site: its
// bytes, inode and modification time stay, so a copy to a mirror sends
// only what changed and a cache's validators hold.
bool SiteWriter::link_old(const std::string &relative) const {
  if (!existed_) return false;
  std::string old = out_ + "/" + relative, path = temp_ + "/" + relative;
  struct stat info;
  if (lstat(old.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (::link(old.c_str(), path.c_str()) == 0) return true;
  if (errno != ENOENT) return false;
  if (g_mkdir_with_parents(parent_of(path).c_str(), 0755) != 0) return false;
  return ::link(old.c_str(), path.c_str()) == 0;
}

// True when the old site's file at `relative` holds exactly `content`.
bool SiteWriter::same_as_old(const std::string &relative, const std::string &content) const {
  if (!existed_) return false;
  std::string old = out_ + "/" + relative;
  struct stat info;
  if (lstat(old.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<guint64>(info.st_size) != content.size()) {
    return false;
  }
  int fd = ::open(old.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<char> buffer(64 * 1024);
  size_t at = 0;
  bool same = true;
  while (same && at < content.size()) {
    ssize_t got = ::read(fd, buffer.data(), std::min(buffer.size(), content.size() - at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      same = false;
    } else {
      same = std::memcmp(buffer.data(), content.data() + at, static_cast<size_t>(got)) == 0;
      at += static_cast<size_t>(got);
    }
  }
  ::close(fd);
  return same;
}

bool SiteWriter::write_one(const std::string &relative, const std::string &content,
                           std::string *error, bool *kept) const {
  *kept = same_as_old(relative, content) && link_old(relative);
  if (*kept) return true;
  std::string path = temp_ + "/" + relative;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 && errno == ENOENT) {
    // The file's folder is not made yet: the first file of each folder.
    std::string folder = parent_of(path);
    if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) {
      *error = "cannot make \"" + folder + "\": " + errno_text(errno);
      return false;
    }
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  if (fd < 0) {
    *error = "cannot write \"" + path + "\": " + errno_text(errno);
    return false;
  }
  const char *data = content.data();
  size_t left = content.size();
  int saved = 0;
  while (left > 0) {
    ssize_t wrote = ::write(fd, data, left);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      saved = wrote < 0 ? errno : ENOSPC;
      break;
    }
    data += wrote;
    left -= static_cast<size_t>(wrote);
  }
  if (::close(fd) != 0 && saved == 0) saved = errno;
  if (saved != 0) {
    *error = "cannot write \"" + path + "\": " + errno_text(saved);
    return false;
  }
  return true;
}

namespace {

// True when the regular file `path` holds exactly `content`; its status
// in *info.
bool holds(const std::string &path, const std::string &content, struct stat *info) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool same = fstat(fd, info) == 0 && S_ISREG(info->st_mode) &&
              static_cast<size_t>(info->st_size) == content.size();
  std::vector<char> buffer(same ? std::min<size_t>(content.size(), 1 << 16) : 0);
  size_t at = 0;
  while (same && at < content.size()) {
    ssize_t got = ::read(fd, buffer.data(), std::min(buffer.size(), content.size() - at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || std::memcmp(buffer.data(), content.data() + at, static_cast<size_t>(got)) != 0) {
      same = false;
      break;
    }
    at += static_cast<size_t>(got);
  }
  ::close(fd);
  return same;
}

}  // namespace

bool SiteWriter::write_unchanged(const std::string &relative, const std::string &content,
                                 std::string *error) const {
  struct stat old_info;
  std::string old = out_ + "/" + relative;
  if (!existed_ || !holds(old, content, &old_info)) return write(relative, content, error);
  std::string path = temp_ + "/" + relative;
  int linked = ::link(old.c_str(), path.c_str());
  if (linked != 0 && errno == ENOENT) {
    std::string folder = parent_of(path);
    if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) {
      *error = "cannot make \"" + folder + "\": " + errno_text(errno);
      return false;
    }
    linked = ::link(old.c_str(), path.c_str());
  }
  if (linked == 0) return true;
  // No hard link here (another file system, a limit): the bytes again,
  // with the old file's times.
  if (!write(relative, content, error)) return false;
  struct timespec times[2] = {old_info.st_atim, old_info.st_mtim};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
  return true;
}

bool SiteWriter::commit(std::string *error) {
  if (!write(kSiteMarker, "A site written by brindle site; brindle replaces this folder.\n",
             error) ||
      !put_in_place(error)) {
    return false;
  }
  keep_state();
  return true;
}

bool SiteWriter::put_in_place(std::string *error) {
  if (!existed_) {
    if (std::rename(temp_.c_str(), out_.c_str()) != 0) {
      *error = "cannot rename the new site to \"" + out_ + "\": " + errno_text(errno);
      return false;
    }
    committed_ = true;
    return true;
  }
  // Where the file system can, old and new swap places in one step, so
  // OUT_DIR never goes missing; the temporary name then holds the old site.
  if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, out_.c_str(), RENAME_EXCHANGE) == 0) {
    committed_ = true;
    remove_tree(temp_);
    return true;
  }
  // Otherwise the old site goes to a name beside it (renaming a folder onto an empty
  // one replaces it), the new one takes its place, the old one is removed.
  std::string old = make_beside(out_, "old");
  if (old.empty() || std::rename(out_.c_str(), old.c_str()) != 0) {
    *error = "cannot move the old site \"" + out_ + "\" aside: " + errno_text(errno);
    if (!old.empty()) g_rmdir(old.c_str());
    return false;
  }
  if (std::rename(temp_.c_str(), out_.c_str()) != 0) {
    *error = "cannot rename the new site to \"" + out_ + "\": " + errno_text(errno);
    std::rename(old.c_str(), out_.c_str());  // the old site back in place
    return false;
  }
  committed_ = true;
  remove_tree(old);
  return true;
}

}  // namespace brindle
