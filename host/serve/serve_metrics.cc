// serve_metrics.cc: the /metrics text.
#include "host/serve/serve_metrics.h"

#include <glib.h>

namespace brindle {

namespace {

// A label value: backslash, quote and newline escaped.
std::string label(const std::string &value) {
  std::string out;
  for (char c : value) {
    // Backslash and quote both get a backslash in front, so the value a"b\c goes out as a\"b\\c.
    // Left bare, a quote would end the label value early.
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      // A newline becomes the two characters \n, since a real one would break the sample's line in
      // two.
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Writes the HELP and TYPE lines that go ahead of a metric's samples. Call it once for each metric
// name and write that name's samples before the next call. The help text goes out unescaped, so it
// must stay on one line.
void family(std::string *out, const char *name, const char *type, const char *help) {
  *out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

}  // namespace

// With no sources, the per-source metrics still get their HELP and TYPE lines, just no samples.
std::string metrics_text(const ServeCounts &counts, const std::vector<SourceView> &sources,
                         uint64_t kernel_drops) {
  std::string out;
  family(&out, "brindle_lines_received_total", "counter", "Log lines received, per source.");
  for (const SourceView &source : sources) {
    out += "brindle_lines_received_total{source=\"" + label(source.name) + "\"} " +
           std::to_string(source.lines_received) + "\n";
  }
  family(&out, "brindle_lines_lost_total", "counter",
         "Log lines not kept, per source and reason.");
  // A second pass over the sources, because the text format wants the samples of one metric
  // together.
  for (const SourceView &source : sources) {
    std::string name = label(source.name);
    // The number serves twice, as the Drop value that gives the key and as the index into the
    // source's dropped counts.
    for (size_t reason = 0; reason < static_cast<size_t>(Drop::kCount); reason++) {
      Drop drop = static_cast<Drop>(reason);
      if (drop == Drop::kNotAllowed || drop == Drop::kTooManySources) continue;
      out += "brindle_lines_lost_total{source=\"" + name + "\",reason=\"" + drop_key(drop) +
             "\"} " + std::to_string(source.dropped[reason]) + "\n";
    }
    // A zero is written too, so the sample is there before anything is lost.
    out += "brindle_lines_lost_total{source=\"" + name + "\",reason=\"not_written\"} " +
           std::to_string(source.lines_lost) + "\n";
  }
  family(&out, "brindle_kernel_drops_total", "counter",
         "Datagrams the system dropped before they were read.");
  out += "brindle_kernel_drops_total " + std::to_string(kernel_drops) + "\n";
  family(&out, "brindle_site_rebuilds_total", "counter", "Site builds, by result.");
  out += "brindle_site_rebuilds_total{result=\"ok\"} " + std::to_string(counts.rebuilds_ok) + "\n";
  out += "brindle_site_rebuilds_total{result=\"failed\"} " +
         std::to_string(counts.rebuilds_failed) + "\n";
  family(&out, "brindle_site_rebuild_seconds", "gauge", "How long the last site build took.");
  char seconds[32];
  // Formatted by GLib so that the decimal point is a point in every locale: 1.5 gives 1.500, never
  // 1,500.
  g_ascii_formatd(seconds, sizeof seconds, "%.3f", counts.last_rebuild_seconds);
  out += std::string("brindle_site_rebuild_seconds ") + seconds + "\n";
  family(&out, "brindle_live_runs_total", "counter", "Runs over a match in progress.");
  out += "brindle_live_runs_total " + std::to_string(counts.live_runs) + "\n";
  family(&out, "brindle_http_requests_total", "counter", "Requests answered, by status.");
  // A status not yet answered has no sample. The map keeps the codes in ascending order.
  for (const auto &reply : counts.replies) {
    out += "brindle_http_requests_total{code=\"" + std::to_string(reply.first) + "\"} " +
           std::to_string(reply.second) + "\n";
  }
  return out;
}

}  // namespace brindle
