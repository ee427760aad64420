// site_files.h: the site's templates and stylesheet. They are files in
// host/site/templates, built into the program (a generated .cc), so an
// installed brindle needs nothing beside it; --theme DIR replaces any of
// them by a file of the same name in DIR.
#ifndef BRINDLE_HOST_SITE_SITE_FILES_H
#define BRINDLE_HOST_SITE_SITE_FILES_H

#include <cstddef>
#include <map>
#include <string>

namespace brindle {

struct EmbeddedFile {
  const char *name;
  const unsigned char *data;
  size_t size;
};

// The built-in files, one per file of host/site/templates.
extern const EmbeddedFile kSiteFiles[];
extern const size_t kSiteFileCount;

class SiteFiles {
 public:
  // The built-in files.
  SiteFiles();

  // Replaces every built-in file that `dir` has a regular file of the same
  // name for. Returns false with the reason in *error when `dir` is not a
  // readable folder or one of its files cannot be read (nothing replaced).
  bool apply_theme(const std::string &dir, std::string *error);

  // The file called `name`; empty text when there is none.
  const std::string &get(const std::string &name) const;

  const std::map<std::string, std::string> &all() const { return files_; }

 private:
  std::map<std::string, std::string> files_;
};

}  // namespace brindle

#endif
