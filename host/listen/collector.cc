// collector.cc: the datagrams of many senders into a folder of log files each.
#include "host/listen/collector.h"

#include <glib.h>

#include <cstring>

#include "host/report/json_writer.h"

namespace brindle {

namespace {

constexpr char kLogStarted[] = "Log file started";
constexpr size_t kTimePrefix = 25;  // "L MM/DD/YYYY - HH:MM:SS: "

// The drops a sender's datagrams can have; the others are counted apart.
constexpr Drop kDatagramDrops[] = {Drop::kTooShort,      Drop::kWrongHeader,  Drop::kUnknownType,
                                   Drop::kNotLogText,    Drop::kWrongSecret,  Drop::kMissingSecret,
                                   Drop::kTooLarge};
constexpr Drop kSenderDrops[] = {Drop::kNotAllowed, Drop::kTooManySources};

bool starts_log(const char *line, size_t length) {
  return length >= kTimePrefix + sizeof kLogStarted - 1 &&
         std::memcmp(line + kTimePrefix, kLogStarted, sizeof kLogStarted - 1) == 0;
}

// "2026-12-24T07:14:52Z"; empty for a negative time.
std::string utc_text(int64_t us) {
  if (us < 0) return "";
  GDateTime *time = g_date_time_new_from_unix_utc(us / G_USEC_PER_SEC);
  if (time == nullptr) return "";
  gchar *text = g_date_time_format(time, "%Y-%m-%dT%H:%M:%SZ");
  std::string result = text != nullptr ? text : "";
  g_free(text);
  g_date_time_unref(time);
  return result;
}

// "12 dropped (3 too short, 9 not log text)", or "0 dropped".
template <size_t N>
std::string drop_summary(const uint64_t *counts, const Drop (&reasons)[N]) {
  uint64_t total = 0;
  std::string detail;
  for (Drop reason : reasons) {
    uint64_t count = counts[static_cast<size_t>(reason)];
    if (count == 0) continue;
    total += count;
    detail += (detail.empty() ? "" : ", ") + std::to_string(count) + " " + drop_words(reason);
  }
  std::string summary = std::to_string(total) + " dropped";
  return detail.empty() ? summary : summary + " (" + detail + ")";
}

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

}  // namespace

Collector::Collector(CollectorConfig config) : config_(std::move(config)) {
  closed_set_ = !config_.sources.empty();
  for (const NamedSource &named : config_.sources) {
    auto source = std::make_unique<Source>();
    source->endpoint = named.endpoint;
    source->name = named.name;
    by_key_[endpoint_key(named.endpoint)] = source.get();
    sources_.push_back(std::move(source));
  }
}

Collector::Source *Collector::find_source(const Endpoint &from) {
  std::string key = endpoint_key(from);
  auto found = by_key_.find(key);
  if (found != by_key_.end()) return found->second;
  if (closed_set_) {
    refused_[static_cast<size_t>(Drop::kNotAllowed)]++;
    return nullptr;
  }
  if (sources_.size() >= config_.max_sources) {
    refused_[static_cast<size_t>(Drop::kTooManySources)]++;
    return nullptr;
  }
  auto source = std::make_unique<Source>();
  source->endpoint = from;
  source->name = endpoint_folder_name(from);
  Source *added = source.get();
  by_key_[key] = added;
  sources_.push_back(std::move(source));
  return added;
}

void Collector::note_error(const std::string &error) {
  write_failed_ = true;
  if (config_.on_error) config_.on_error(error);
}

void Collector::write_text(Source *source, const char *text, size_t length) {
  if (!source->folder) {
    source->folder = std::make_unique<LogFolder>(config_.out_dir + "/" + source->name);
  }
  std::string error;
  size_t at = 0;
  while (at < length) {
    const char *line = text + at;
    const void *newline = std::memchr(line, '\n', length - at);
    size_t size = newline != nullptr
                      ? static_cast<size_t>(static_cast<const char *>(newline) - line) + 1
                      : length - at;
    at += size;
    if (newline == nullptr) {
      scratch_.assign(line, size);
      scratch_ += '\n';
      line = scratch_.data();
      size = scratch_.size();
    }
    source->lines_received++;
    if (!source->folder->add_line(line, size, starts_log(line, size), &error)) {
      note_error(error);
    }
  }
}

void Collector::receive(const Endpoint &from, const char *data, size_t size, int64_t now_us) {
  Source *source = find_source(from);
  if (source == nullptr) return;
  if (size > kMaxDatagram) {
    source->dropped[static_cast<size_t>(Drop::kTooLarge)]++;
    return;
  }
  DatagramText text = read_datagram(data, size, config_.secret);
  if (!text.accepted) {
    source->dropped[static_cast<size_t>(text.reason)]++;
    return;
  }
  source->last_line_us = now_us;
  write_text(source, text.text, text.length);
}

void Collector::flush() {
  std::string error;
  for (auto &source : sources_) {
    if (source->folder && source->folder->pending() && !source->folder->flush(&error)) {
      note_error(error);
    }
  }
}

bool Collector::close_all() {
  std::string error;
  for (auto &source : sources_) {
    if (source->folder && !source->folder->close(&error)) note_error(error);
  }
  return !write_failed_;
}

std::string Collector::status_lines() const {
  std::string lines;
  for (const auto &source : sources_) {
    uint64_t written = source->folder ? source->folder->lines_written() : 0;
    uint64_t files = source->folder ? source->folder->files_written() : 0;
    std::string last = utc_text(source->last_line_us);
    lines += "brindle listen: " + source->name + " " + endpoint_text(source->endpoint) + ": " +
             std::to_string(source->lines_received) + " lines received, " +
             std::to_string(written) + " written, " + std::to_string(files) + " files, last line " +
             (last.empty() ? "none" : last) + ", " + drop_summary(source->dropped, kDatagramDrops) +
             "\n";
  }
  uint64_t refused = 0;
  for (Drop reason : kSenderDrops) refused += refused_[static_cast<size_t>(reason)];
  if (refused > 0) {
    lines += "brindle listen: other senders: " + drop_summary(refused_, kSenderDrops) + "\n";
  }
  return lines;
}

std::string Collector::status_json(const std::string &bind, int receive_buffer,
                                   int64_t started_us, int64_t now_us) const {
  JsonWriter json;
  json.begin_object();
  json.key("bind");
  json.string_value(bind.c_str());
  json.key("receive_buffer");
  json.int_value(receive_buffer);
  json.key("started");
  json.string_value(utc_text(started_us).c_str());
  json.key("updated");
  json.string_value(utc_text(now_us).c_str());
  json.key("sources");
  json.begin_array();
  for (const auto &source : sources_) {
    json.begin_object();
    json.key("name");
    json.string_value(source->name.c_str());
    json.key("address");
    json.string_value(endpoint_text(source->endpoint).c_str());
    json.key("lines_received");
    json.uint_value(source->lines_received);
    json.key("lines_written");
    json.uint_value(source->folder ? source->folder->lines_written() : 0);
    json.key("files_written");
    json.uint_value(source->folder ? source->folder->files_written() : 0);
    json.key("last_line");
    if (source->last_line_us < 0) {
      json.null_value();
    } else {
      json.string_value(utc_text(source->last_line_us).c_str());
    }
    write_drops(&json, source->dropped, kDatagramDrops);
    json.end_object();
  }
  json.end_array();
  json.key("other_senders");
  json.begin_object();
  write_drops(&json, refused_, kSenderDrops);
  json.end_object();
  json.end_object();
  return json.text() + "\n";
}

}  // namespace brindle
