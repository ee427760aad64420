// site_files.cc: the built-in templates and the theme that replaces them.
#include "host/site/site_files.h"

#include <glib.h>

namespace brindle {

SiteFiles::SiteFiles() {
  for (size_t i = 0; i < kSiteFileCount; i++) {
    const EmbeddedFile &file = kSiteFiles[i];
    // The explicit size keeps any zero bytes in the data, which a plain C string copy would stop
    // at.
    files_[file.name].assign(reinterpret_cast<const char *>(file.data), file.size);
  }
}

bool SiteFiles::apply_theme(const std::string &dir, std::string *error) {
  if (!g_file_test(dir.c_str(), G_FILE_TEST_IS_DIR)) {
    *error = "the theme folder \"" + dir + "\" does not exist or is not a folder";
    return false;
  }
  // Work on a copy, so that a read failing halfway through leaves files_ as it was.
  std::map<std::string, std::string> replaced = files_;
  for (auto &entry : replaced) {
    gchar *path = g_build_filename(dir.c_str(), entry.first.c_str(), nullptr);
    bool present = g_file_test(path, G_FILE_TEST_EXISTS);
    gchar *text = nullptr;
    gsize length = 0;
    GError *failure = nullptr;
    // An absent file is no error: its entry keeps the text it had.
    if (present && !g_file_get_contents(path, &text, &length, &failure)) {
      *error = std::string("theme file: ") + failure->message;
      g_error_free(failure);
      g_free(path);
      return false;
    }
    g_free(path);
    if (present) entry.second.assign(text, length);
    g_free(text);
  }
  // The former texts die with `replaced` on return, so references taken from get() before this
  // call dangle.
  files_.swap(replaced);
  return true;
}

const std::string &SiteFiles::get(const std::string &name) const {
  // Static, because the returned reference must outlive the call.
  static const std::string kNone;
  auto found = files_.find(name);
  return found == files_.end() ? kNone : found->second;
}

}  // namespace brindle
