// accepted_files.h: how many files of a run were read and how many were
// not, for the headers of the reports. The run's own acceptance decides:
// a file counts as read when its first line passed is_valid_log; every
// other entry the listing offered (a file it rejected, an empty or
// unreadable file, a subdirectory, a name too long) counts as skipped.
#ifndef BRINDLE_HOST_ACCEPTED_FILES_H
#define BRINDLE_HOST_ACCEPTED_FILES_H

#include "host/observe/observers.h"
#include "host/platform/host_layer.h"

namespace brindle {

class AcceptedFiles : public ParseSubscriber {
 public:
  unsigned parse_calls() const override { return kIsValidLogCalls; }
  void after_is_valid_log(const gchar * /*line*/, int result) override {
    if (result != 0) read_++;
  }
  unsigned read() const { return read_; }
  // Entries offered by the host's listing that the run did not read.
  unsigned skipped(const HostCallCounts &counts) const {
    unsigned entries = counts.listed_files + counts.other_entries;
    return entries > read_ ? entries - read_ : 0;
  }

 private:
  unsigned read_ = 0;
};

}  // namespace brindle

#endif
