// collector.cc: the datagrams and requests of many senders into a folder of
// log files each.
#include "host/listen/collector.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

#include "host/listen/http_body.h"
#include "host/report/json_writer.h"

namespace brindle {

namespace {

// Turns what game servers send, as datagrams or HTTP requests, into lines of one LogFolder per
// source, and counts what it refuses. A datagram enters at receive and finds its source by
// endpoint; a request passes admit_http, whose checks receive_http does not repeat, and finds its
// source by name. Both end in write_text. sources_ owns the sources while by_name_ and
// by_endpoint_ point to them, so the three change together. apply_rules brings them in line with
// the rules, at construction and after reconfigure; flush, sweep and close_all then work on the
// folders.
constexpr char kLogStarted[] = "Log file started";
// 2 bytes for "L ", 10 for the date, 3 for " - ", 8 for the time and 2 for ": " make 25.
constexpr size_t kTimePrefix = 25;  // "L MM/DD/YYYY - HH:MM:SS: "

// The drops a source's datagrams can have; the senders without a source
// can have these and the two of kSenderDrops.
constexpr Drop kDatagramDrops[] = {Drop::kTooShort,      Drop::kWrongHeader,  Drop::kUnknownType,
                                   Drop::kNotLogText,    Drop::kWrongSecret,  Drop::kMissingSecret,
                                   Drop::kTooLarge};
// The order here is the order in which the reasons appear in the status texts.
constexpr Drop kAllDrops[] = {Drop::kTooShort,      Drop::kWrongHeader, Drop::kUnknownType,
                              Drop::kNotLogText,    Drop::kWrongSecret, Drop::kMissingSecret,
                              Drop::kTooLarge,      Drop::kNotAllowed,  Drop::kTooManySources};

// The key goes into the JSON status, the words into the status lines.
struct RefusalName {
  const char *key;
  const char *words;
};
// Indexed by the value of HttpRefusal, so the rows must stand in the order of the enum. The
// assertion below compares only the number of rows; two rows swapped would still compile and give
// wrong names.
const RefusalName kRefusalNames[] = {
    {"not_found", "not found"},
    {"method_not_allowed", "not POST"},
    {"too_large", "too large"},
    {"wrong_secret", "wrong secret"},
    {"missing_secret", "missing secret"},
    {"too_many_connections", "beyond the connection limit"},
    {"slow_headers", "headers too slow"},
    {"crowded_out", "closed for another address"},
    {"not_written", "not written"},
};
static_assert(sizeof kRefusalNames / sizeof kRefusalNames[0] ==
                  static_cast<size_t>(HttpRefusal::kCount),
              "a name for each refusal");

// The length is checked first, so the comparison stays within the line: 25 + 16 = 41 bytes at
// least. The prefix itself is not looked at.
bool starts_log(const char *line, size_t length) {
  return length >= kTimePrefix + sizeof kLogStarted - 1 &&
         std::memcmp(line + kTimePrefix, kLogStarted, sizeof kLogStarted - 1) == 0;
}

// "2026-12-24T07:14:52Z"; empty for a negative time.
std::string utc_text(int64_t us) {
  if (us < 0) return "";
  // The division drops the fraction of a second. GLib returns null for a time outside its range,
  // which gives an empty text as well.
  GDateTime *time = g_date_time_new_from_unix_utc(us / G_USEC_PER_SEC);
  if (time == nullptr) return "";
  gchar *text = g_date_time_format(time, "%Y-%m-%dT%H:%M:%SZ");
  std::string result = text != nullptr ? text : "";
  g_free(text);
  g_date_time_unref(time);
  return result;
}

// "12 dropped (3 too short, 9 not log text)", or "0 dropped"; `words`
// gives each reason's words.
template <typename Reason, size_t N, typename Words>
std::string count_summary(const uint64_t *counts, const Reason (&reasons)[N], const char *what,
                          Words words) {
  // counts is indexed by the value of the reason, not by its place in reasons. A count whose
  // reason is not listed is neither named nor added to the total.
  uint64_t total = 0;
  std::string detail;
  for (Reason reason : reasons) {
    uint64_t count = counts[static_cast<size_t>(reason)];
    if (count == 0) continue;
    total += count;
    detail += (detail.empty() ? "" : ", ") + std::to_string(count) + " " + words(reason);
  }
  std::string summary = std::to_string(total) + " " + what;
  return detail.empty() ? summary : summary + " (" + detail + ")";
}

template <size_t N>
std::string drop_summary(const uint64_t *counts, const Drop (&reasons)[N]) {
  return count_summary(counts, reasons, "dropped", drop_words);
}

// Writes every listed reason, zeros too, so the keys stay the same from one status to the next,
// unlike in the text summary. The caller must have an object open.
template <size_t N>
void write_drops(JsonWriter *json, const uint64_t *counts, const Drop (&reasons)[N]) {
  json->key("dropped");
  json->begin_object();
  for (Drop reason : reasons) {
    json->key(drop_key(reason));
    json->uint_value(counts[static_cast<size_t>(reason)]);
  }
  json->end_object();
}

// The refusals in the order the status shows them. A new value of HttpRefusal has to be added here
// as well as to the names, or its count appears nowhere.
const HttpRefusal kRefusals[] = {HttpRefusal::kNotFound,       HttpRefusal::kMethodNotAllowed,
                                 HttpRefusal::kTooLarge,       HttpRefusal::kWrongSecret,
                                 HttpRefusal::kMissingSecret,  HttpRefusal::kTooManyConnections,
                                 HttpRefusal::kSlowHeaders,    HttpRefusal::kCrowdedOut,
                                 HttpRefusal::kNotWritten};

const char *refusal_words(HttpRefusal reason) {
  return kRefusalNames[static_cast<size_t>(reason)].words;
}

}  // namespace

// Folders remembered without a slot, at most: beyond it one is forgotten
// (the first by name), whose next line then begins a new file.
constexpr size_t kRestingLimit = 4 * kMaxSources;

Collector::Collector(CollectorConfig config) : config_(std::move(config)) {
  // The default is a monotonic clock, so a change of the system time does not make sources look
  // idle. It must be set before apply_rules, because add_source reads it.
  if (!config_.elapsed) config_.elapsed = g_get_monotonic_time;
  apply_rules();
}

// Errors while closing still go to on_error, so whatever that callback uses has to outlive the
// collector.
Collector::~Collector() { close_all(0); }

int64_t Collector::elapsed_now() const { return config_.elapsed(); }

// The name must not be in by_name_ yet. The limit on sources is not checked here: receive and
// receive_http do that before they call, while sources named by the rules get their slot
// regardless.
Collector::Source *Collector::add_source(const std::string &name) {
  auto source = std::make_unique<Source>();
  source->name = name;
  // Counts as activity, so that a sweep right after does not take the new source for idle.
  source->active_us = elapsed_now();
  std::string folder = folder_of(name);
  source->folder = std::make_unique<LogFolder>(folder, &closer_,
                                               config_.rules.max_files_per_minute);
  source->folder->set_on_finished(config_.on_file_finished);
  // A source back in the folder it left goes on in its file there.
  auto resting = resting_.find(name);
  if (resting != resting_.end()) {
    // A test for a prefix. The slash keeps the folder "out/a" from matching a file in "out/ab".
    if (resting->second.path.rfind(folder + "/", 0) == 0) {
      source->folder->continue_in(resting->second);
    }
    // The mark is used up even when the folder differs, so a source that was moved starts a new
    // file.
    resting_.erase(resting);
  }
  // The pointer is taken before the move. The Source itself stays where it is when the vector
  // grows, so the pointers in both maps remain valid.
  Source *added = source.get();
  by_name_[name] = added;
  sources_.push_back(std::move(source));
  return added;
}

// Changes sources_ and frees the source, so callers first collect the sources to remove and call
// this after their loop.
void Collector::remove_source(Source *source) {
  std::string error;
  if (!source->folder->close(elapsed_now(), &error) && !error.empty()) note_error(error);
  FileMark mark = source->folder->mark();
  // The mark lets add_source go on in the same file if the source returns; without a path there is
  // no file to go on in.
  if (!mark.path.empty()) {
    if (resting_.size() >= kRestingLimit) resting_.erase(resting_.begin());
    resting_[source->name] = mark;
  }
  if (source->has_endpoint) by_endpoint_.erase(endpoint_key(source->endpoint));
  by_name_.erase(source->name);
  // Last, since this frees the source whose name and endpoint the lines above still read.
  sources_.erase(std::find_if(sources_.begin(), sources_.end(),
                              [source](const std::unique_ptr<Source> &s) {
                                return s.get() == source;
                              }));
}

// A folder given by the rules is taken as it stands. Otherwise the name is put under out_dir, so
// "a" with out_dir "logs" gives "logs/a".
std::string Collector::folder_of(const std::string &name) const {
  auto found = config_.rules.folders.find(name);
  return found != config_.rules.folders.end() ? found->second : config_.out_dir + "/" + name;
}

std::vector<SourceView> Collector::sources() const {
  std::vector<SourceView> views;
  for (const auto &source : sources_) {
    SourceView view;
    view.name = source->name;
    view.folder = source->folder->folder();
    view.open_file = source->folder->open_file();
    view.last_line_us = source->last_line_us;
    view.lines_received = source->lines_received;
    view.lines_lost = source->folder->lines_lost();
    // The views hold copies, so later traffic does not change them.
    std::copy(std::begin(source->dropped), std::end(source->dropped), view.dropped);
    views.push_back(std::move(view));
  }
  return views;
}

// The sources the rules name get their slot (and keep it while the rules
// name them so); a source the rules now name otherwise, or no longer take,
// goes.
void Collector::apply_rules() {
  const CollectorRules &rules = config_.rules;
  http_names_ = std::set<std::string>(rules.http_sources.begin(), rules.http_sources.end());
  std::map<std::string, std::string> wanted;
  for (const NamedSource &named : rules.sources) wanted[endpoint_key(named.endpoint)] = named.name;
  // Works in three steps: note who leaves, remove them, then give the named sources their slots.
  // Removing first frees names and endpoints that the last step may hand out again.
  std::vector<Source *> leaving;
  for (const auto &source : sources_) {
    bool keep;
    if (source->has_endpoint) {
      auto found = wanted.find(endpoint_key(source->endpoint));
      // An endpoint the rules name stays only under that same name. One they do not name stays
      // only if they name none at all and it came by itself; a source once configured leaves when
      // its rule goes.
      keep = found != wanted.end() ? found->second == source->name
                                   : wanted.empty() && !source->configured;
    } else {
      // An empty list of HTTP sources admits all names.
      keep = http_names_.empty() || http_names_.count(source->name) > 0;
    }
    // A source whose folder the rules moved begins anew there.
    if (!keep || source->folder->folder() != folder_of(source->name)) {
      leaving.push_back(source.get());
    }
  }
  for (Source *source : leaving) remove_source(source);
  for (const NamedSource &named : rules.sources) {
    std::string key = endpoint_key(named.endpoint);
    // A source that got through the first step already has the right name, so its slot is left
    // alone.
    if (by_endpoint_.count(key) > 0) continue;
    auto same_name = by_name_.find(named.name);
    // A name belongs to one endpoint at a time. The earlier holder goes, and the new source goes
    // on in its file through the mark left behind.
    if (same_name != by_name_.end() && same_name->second->has_endpoint) {
      remove_source(same_name->second);
    }
    auto found = by_name_.find(named.name);
    // A source known only from HTTP is taken over rather than doubled, so its requests and the
    // datagrams then share one folder.
    Source *source = found != by_name_.end() ? found->second : add_source(named.name);
    source->has_endpoint = true;
    source->endpoint = named.endpoint;
    // Makes sweep keep the slot when the source falls silent.
    source->configured = true;
    by_endpoint_[key] = source;
  }
}

void Collector::note_error(const std::string &error) {
  // Stays set from here on, so the result of close_all covers every error noted since
  // construction.
  write_failed_ = true;
  if (config_.on_error) config_.on_error(error);
}

// Errors of closer_ do not reach the calls that closed the files; they come to light at the next
// sweep or close_all.
void Collector::take_closer_errors() {
  for (const std::string &error : closer_.take_errors()) note_error(error);
}

void Collector::write_text(Source *source, const char *text, size_t length, int64_t now_us,
                           int64_t elapsed) {
  // Two clocks: the wall clock is for the status, the elapsed one for telling idle sources in
  // sweep.
  source->last_line_us = now_us;
  source->active_us = elapsed;
  std::string error;
  size_t at = 0;
  while (at < length) {
    const char *line = text + at;
    const void *newline = std::memchr(line, '\n', length - at);
    // The size includes the newline. Of "a\nb" the first pass takes 2 bytes, and the second takes
    // "b" and finds no newline.
    size_t size = newline != nullptr
                      ? static_cast<size_t>(static_cast<const char *>(newline) - line) + 1
                      : length - at;
    at += size;
    // The last line may lack its newline, and the caller's text cannot be extended, so the line is
    // completed in scratch_. Without this the next line would run on in the same line of the file.
    if (newline == nullptr) {
      scratch_.assign(line, size);
      scratch_ += '\n';
      line = scratch_.data();
      size = scratch_.size();
    }
    // Counted before the write, so lines that are then lost are included.
    source->lines_received++;
    if (!source->folder->add_line(line, size, starts_log(line, size), elapsed, &error) &&
        !error.empty()) {
      note_error(error);
    }
  }
}

void Collector::receive(const Endpoint &from, const char *data, size_t size, int64_t now_us) {
  receive(from, data, size, now_us, elapsed_now());
}

// The checks run from cheap to costly, and the first that fails decides which count goes up:
// endpoint, size, then contents and secret.
void Collector::receive(const Endpoint &from, const char *data, size_t size, int64_t now_us,
                        int64_t elapsed_us) {
  std::string key = endpoint_key(from);
  auto found = by_endpoint_.find(key);
  Source *source = found != by_endpoint_.end() ? found->second : nullptr;
  // As soon as the rules name one source, the list is closed: other endpoints are turned away
  // before their data is looked at.
  if (source == nullptr && !config_.rules.sources.empty()) {
    refused_[static_cast<size_t>(Drop::kNotAllowed)]++;
    return;
  }
  // A sender gets a slot only with a datagram that passed every check, so
  // forged senders cannot take the slots of the real ones.
  uint64_t *drops = source != nullptr ? source->dropped : refused_;
  // Checked before the secret, so an oversized datagram counts as too large whatever secret it
  // carries.
  if (size > kMaxDatagram) {
    drops[static_cast<size_t>(Drop::kTooLarge)]++;
    return;
  }
  DatagramText text = read_datagram(data, size, config_.rules.secret);
  if (!text.accepted) {
    drops[static_cast<size_t>(text.reason)]++;
    return;
  }
  if (source == nullptr) {
    std::string name = endpoint_folder_name(from);
    auto same_name = by_name_.find(name);
    if (same_name != by_name_.end() && !same_name->second->has_endpoint) {
      source = same_name->second;  // the folder that requests of that name write to
    } else if (same_name == by_name_.end() && sources_.size() < config_.max_sources) {
      // A new slot needs both an unused name and room. A name already held by another endpoint
      // ends in the same count as a full table.
      source = add_source(name);
    } else {
      refused_[static_cast<size_t>(Drop::kTooManySources)]++;
      return;
    }
    // configured is left as it is, so a source that came by itself can lose its slot again when
    // idle.
    source->has_endpoint = true;
    source->endpoint = from;
    by_endpoint_[key] = source;
  }
  write_text(source, text.text, text.length, now_us, elapsed_us);
}

// Returns the HTTP status to answer with and counts the refusal itself. The name is checked before
// the secret, so an unknown name gives 404 whatever secret came with it; given is null when none
// was sent.
int Collector::admit_http(const std::string &name, const std::string *given) {
  if (!valid_http_source(name) || (!http_names_.empty() && http_names_.count(name) == 0)) {
    refuse_http(HttpRefusal::kNotFound);
    return 404;
  }
  const std::string &secret = config_.rules.secret;
  // Without a secret of our own, one that is given cannot be checked.
  bool wrong = given != nullptr &&
               (secret.empty() || given->size() != secret.size() ||
                !secret_matches(given->data(), given->size(), secret));
  // With no secret configured, a request without one passes and a request with one gets 401. With
  // one configured, a missing and a wrong secret both get 401 but are counted apart.
  if (wrong || (given == nullptr && !secret.empty())) {
    refuse_http(wrong ? HttpRefusal::kWrongSecret : HttpRefusal::kMissingSecret);
    return 401;
  }
  return 200;
}

void Collector::refuse_http(HttpRefusal reason) { http_refused_[static_cast<size_t>(reason)]++; }

int Collector::receive_http(const std::string &name, const char *body, size_t size,
                            int64_t now_us) {
  auto found = by_name_.find(name);
  Source *source = found != by_name_.end() ? found->second : nullptr;
  HttpBodyLines lines;
  read_http_body(body, size, &lines);
  // A body without a usable line gets no slot for a new name. Its drops go to the counts of the
  // other senders, and the request is still answered with 200.
  if (source == nullptr && lines.text.empty()) {
    refused_[static_cast<size_t>(Drop::kNotLogText)] += lines.not_log_text;
    refused_[static_cast<size_t>(Drop::kTooLarge)] += lines.too_large;
    http_requests_++;
    return 200;
  }
  if (source == nullptr) {
    // This comes before add_source, so a full table leaves no half-made source behind.
    if (sources_.size() >= config_.max_sources) {
      refused_[static_cast<size_t>(Drop::kTooManySources)]++;
      refuse_http(HttpRefusal::kNotWritten);
      return 503;
    }
    source = add_source(name);
  }
  source->dropped[static_cast<size_t>(Drop::kNotLogText)] += lines.not_log_text;
  source->dropped[static_cast<size_t>(Drop::kTooLarge)] += lines.too_large;
  // Remembered so that losses of this request can be told from earlier ones: 5 before and 7 after
  // means that two lines were lost, and the answer is 503.
  uint64_t lost = source->folder->lines_lost();
  if (!lines.text.empty()) {
    write_text(source, lines.text.data(), lines.text.size(), now_us, elapsed_now());
    std::string error;
    // Flushed at once instead of at the next flush, so that a failed write shows in lines_lost
    // before the request is answered.
    if (!source->folder->flush(elapsed_now(), &error) && !error.empty()) note_error(error);
  }
  if (source->folder->lines_lost() != lost) {
    refuse_http(HttpRefusal::kNotWritten);
    return 503;
  }
  // Reached only when no line was lost, so refused and failed requests are not in this count.
  http_requests_++;
  return 200;
}

// The wall-clock argument is not used; the folders work with the elapsed clock. Folders with
// nothing pending are skipped.
void Collector::flush(int64_t) {
  std::string error;
  int64_t elapsed = elapsed_now();
  for (auto &source : sources_) {
    if (source->folder->pending() && !source->folder->flush(elapsed, &error) && !error.empty()) {
      note_error(error);
    }
  }
}

void Collector::sweep(int64_t) {
  take_closer_errors();
  int64_t elapsed = elapsed_now();
  std::vector<Source *> idle;
  for (const auto &source : sources_) {
    // A source silent for exactly idle_us already counts as idle.
    if (elapsed - source->active_us < config_.idle_us) continue;
    // A source that the rules name keeps its slot and its counts and only has its file closed;
    // others give up the slot for new senders.
    bool named = source->configured || http_names_.count(source->name) > 0;
    if (!named) {
      // Removed after the loop, because remove_source erases from the vector being walked.
      idle.push_back(source.get());
    } else if (source->folder->is_open()) {
      std::string error;
      if (!source->folder->close(elapsed, &error) && !error.empty()) note_error(error);
    }
  }
  for (Source *source : idle) remove_source(source);
}

void Collector::reconfigure(const CollectorRules &rules, int64_t) {
  // The rules must be stored first, since apply_rules and add_source read them from config_.
  // Sources that stay then get the new file limit below; new ones already have it.
  config_.rules = rules;
  apply_rules();
  for (auto &source : sources_) source->folder->set_files_per_minute(rules.max_files_per_minute);
}

// The sources keep their slots; only their files are closed. The result is false if an error was
// noted at any time, not just during this call.
bool Collector::close_all(int64_t) {
  std::string error;
  int64_t elapsed = elapsed_now();
  for (auto &source : sources_) {
    if (!source->folder->close(elapsed, &error) && !error.empty()) note_error(error);
  }
  // After the last close and before the errors are taken, so that errors from the remaining work
  // still count in the result.
  closer_.drain();
  take_closer_errors();
  return !write_failed_;
}

std::string Collector::status_lines(const ListenerStatus &listener) const {
  std::string lines;
  // An empty address means that this listener is not in use, and its line is left out.
  if (!listener.bind.empty()) {
    lines += "brindle listen: UDP " + listener.bind + ": " +
             std::to_string(listener.kernel_drops) + " datagrams dropped by the kernel\n";
  }
  if (!listener.http_bind.empty()) {
    lines += "brindle listen: HTTP " + listener.http_bind + ": " +
             std::to_string(http_requests_) + " requests written, " +
             count_summary(http_refused_, kRefusals, "refused", refusal_words) + "\n";
  }
  for (const auto &source : sources_) {
    const LogFolder &folder = *source->folder;
    std::string last = utc_text(source->last_line_us);
    // A source without an endpoint is known from requests alone.
    std::string address = source->has_endpoint ? endpoint_text(source->endpoint) : "http";
    lines += "brindle listen: " + source->name + " " + address + ": " +
             std::to_string(source->lines_received) + " lines received, " +
             std::to_string(folder.lines_written()) + " written, ";
    // Lost lines and log starts over the limit are mentioned only when there are some.
    if (folder.lines_lost() > 0) lines += std::to_string(folder.lines_lost()) + " lost, ";
    lines += std::to_string(folder.files_written()) + " files, ";
    if (folder.starts_over_limit() > 0) {
      lines += std::to_string(folder.starts_over_limit()) + " log starts over the file limit, ";
    }
    lines += "last line " + (last.empty() ? "none" : last) + ", " +
             drop_summary(source->dropped, kDatagramDrops) + "\n";
  }
  // Summed first, so that the line on other senders is left out when nothing was refused.
  uint64_t refused = 0;
  for (Drop reason : kAllDrops) refused += refused_[static_cast<size_t>(reason)];
  if (refused > 0) {
    lines += "brindle listen: other senders: " + drop_summary(refused_, kAllDrops) + "\n";
  }
  return lines;
}

// Unlike the status lines, this gives every field in each status, with zero or null where there is
// nothing to tell.
std::string Collector::status_json(const ListenerStatus &listener) const {
  JsonWriter json;
  json.begin_object();
  json.key("kernel_drops");
  json.uint_value(listener.kernel_drops);
  auto text_or_null = [&json](const std::string &text) {
    if (text.empty()) {
      json.null_value();
    } else {
      json.string_value(text.c_str());
    }
  };
  json.key("bind");
  text_or_null(listener.bind);
  json.key("http_bind");
  text_or_null(listener.http_bind);
  json.key("receive_buffer");
  json.int_value(listener.receive_buffer);
  json.key("started");
  // An unknown time is written here as an empty string, whereas last_line below becomes null.
  json.string_value(utc_text(listener.started_us).c_str());
  json.key("updated");
  json.string_value(utc_text(listener.now_us).c_str());
  json.key("sources");
  json.begin_array();
  for (const auto &source : sources_) {
    const LogFolder &folder = *source->folder;
    json.begin_object();
    json.key("name");
    json.string_value(source->name.c_str());
    json.key("address");
    text_or_null(source->has_endpoint ? endpoint_text(source->endpoint) : "");
    json.key("lines_received");
    json.uint_value(source->lines_received);
    json.key("lines_written");
    json.uint_value(folder.lines_written());
    json.key("lines_lost");
    json.uint_value(folder.lines_lost());
    json.key("files_written");
    json.uint_value(folder.files_written());
    json.key("starts_over_limit");
    json.uint_value(folder.starts_over_limit());
    json.key("last_line");
    text_or_null(utc_text(source->last_line_us));
    write_drops(&json, source->dropped, kDatagramDrops);
    json.end_object();
  }
  json.end_array();
  json.key("other_senders");
  json.begin_object();
  // These two lists differ: other senders also have the reasons that arise before a source exists.
  write_drops(&json, refused_, kAllDrops);
  json.end_object();
  json.key("http");
  json.begin_object();
  json.key("requests");
  json.uint_value(http_requests_);
  json.key("refused");
  json.begin_object();
  for (HttpRefusal reason : kRefusals) {
    // The key and the count use the same index, so a row out of order in kRefusalNames would put a
    // count under the wrong key.
    json.key(kRefusalNames[static_cast<size_t>(reason)].key);
    json.uint_value(http_refused_[static_cast<size_t>(reason)]);
  }
  json.end_object();
  json.end_object();
  json.end_object();
  return json.text() + "\n";
}

}  // namespace brindle
