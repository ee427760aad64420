// site_output.h: writing a site folder atomically. The new site is built
// in a temporary folder beside OUT_DIR and renamed into place, so a web
// server never serves half a site and a failed run leaves the old one
// standing. A site of ours carries a marker file; a non-empty folder
// without it is never touched.
#ifndef BRINDLE_HOST_SITE_SITE_OUTPUT_H
#define BRINDLE_HOST_SITE_SITE_OUTPUT_H

#include <string>

namespace brindle {

// The marker file's name in every site folder brindle writes.
extern const char kSiteMarker[];

enum class SiteFolderState {
  kReady,    // the temporary folder is made; write, then commit
  kRefused,  // OUT_DIR exists and is not empty, not a folder, or not ours
  kFailed,   // the temporary folder could not be made
};

class SiteWriter {
 public:
  SiteWriter() = default;
  ~SiteWriter();  // removes the temporary folder unless committed
  SiteWriter(const SiteWriter &) = delete;
  SiteWriter &operator=(const SiteWriter &) = delete;

  // Checks `out_dir` and makes the temporary folder beside it. On any state
  // but kReady, *error says why.
  SiteFolderState open(const std::string &out_dir, std::string *error);

  // Writes `content` to `relative` (a path we made, such as
  // "players/12.html") inside the temporary folder, making its folder. A
  // file the old site has with the same bytes is linked instead, so a
  // rebuild over the same logs leaves every file as it was.
  // Several threads may write at once, each with its own *error.
  bool write(const std::string &relative, const std::string &content, std::string *error) const;

  // write(), but where the old site has the same file with the same bytes
  // that file is kept: linked into the new site, so its modification time
  // (and inode) stay, as a reader that polls it expects.
  bool write_unchanged(const std::string &relative, const std::string &content,
                       std::string *error) const;

  // With `on`, each page, script and stylesheet also gets a gzip copy
  // beside it (FILE.gz) for a server to send to clients that take it.
  void set_compressed_copies(bool on) { compressed_ = on; }

  // Writes the marker and puts the new site in place of `out_dir`; the old
  // site, if any, is removed afterwards. Returns false with *error when the
  // new site could not be put in place (then the old one still stands).
  bool commit(std::string *error);

  const std::string &temp_dir() const { return temp_; }

  // What a build keeps for the next and no visitor may see (the matches'
  // results) lives beside OUT_DIR, in .NAME.brindle-state, never in it:
  // the last build's, empty when there is none, and the new one being
  // written, which commit puts in its place after the site.
  std::string old_state_dir() const;
  const std::string &new_state_dir() const { return state_temp_; }

 private:
  std::string out_;
  std::string temp_;
  std::string state_temp_;
  bool existed_ = false;
  bool committed_ = false;
  bool compressed_ = false;

  // Writes one file, or links the old site's where it has the same bytes
  // (*kept then true).
  bool write_one(const std::string &relative, const std::string &content, std::string *error,
                 bool *kept) const;
  bool same_as_old(const std::string &relative, const std::string &content) const;
  bool link_old(const std::string &relative) const;
  std::string state_dir() const;
  bool put_in_place(std::string *error);
  void keep_state();
};

// `content` compressed in the gzip format (no name, no time: the same bytes
// give the same copy).
std::string gzip_bytes(const std::string &content);

}  // namespace brindle

#endif
