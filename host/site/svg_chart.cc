// svg_chart.cc: line and bar charts as SVG markup.
#include "host/site/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "host/report/tree_text.h"
#include "host/site/html_text.h"
#include "host/site/page_kit.h"
#include "host/text/text_format.h"

namespace brindle {

namespace {

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about
// `parts` pieces.
double nice_step(double span, int parts) {
  double rough = span / parts;
  double power = std::pow(10.0, std::floor(std::log10(rough)));
  double fraction = rough / power;
  double step = fraction < 1.5 ? 1 : fraction < 3.5 ? 2 : fraction < 7.5 ? 5 : 10;
  return step * power;
}

// `value` with one decimal, as "%.1f" writes a coordinate inside the chart;
// without printf, since a chart has up to a thousand of them per line.
void append_coordinate(std::string *out, double value) {
  if (!(value > -1e6 && value < 1e6)) {  // not finite, or far outside
    *out += format_text("%.1f", value);
    return;
  }
  long tenths = std::lround(value * 10);
  if (tenths < 0) {
    *out += '-';
    tenths = -tenths;
  }
  *out += std::to_string(tenths / 10);
  *out += '.';
  *out += static_cast<char>('0' + tenths % 10);
}


}  // namespace

std::string point_text(const ChartPoint &point) {
  return shown_time(point.time) + ": skill " + shown_double(point.skill, 1) + ", weighted skill " +
         shown_double(point.weighted_skill, 1);
}

// The skill chart is drawn narrow, so that its text stays readable when a
// phone scales it down to its width.
constexpr double kSkillWidth = 440, kSkillHeight = 270;
constexpr double kSkillLeft = 50, kSkillRight = 14, kSkillTop = 30, kSkillBottom = 52;

std::string skill_chart_svg(const std::vector<ChartPoint> &all) {
  std::vector<ChartPoint> points;
  for (const ChartPoint &p : all) {
    if (std::isfinite(p.skill) && std::isfinite(p.weighted_skill)) points.push_back(p);
  }
  if (points.empty()) return "";
  double lo = points.front().skill, hi = lo;
  for (const ChartPoint &p : points) {
    lo = std::min({lo, p.skill, p.weighted_skill});
    hi = std::max({hi, p.skill, p.weighted_skill});
  }
  if (hi - lo < 1e-9) lo -= 1, hi += 1;
  double step = nice_step(hi - lo, 4);
  if (std::isfinite(step) && step > 0) {
    lo = std::floor(lo / step) * step;
    hi = std::ceil(hi / step) * step;
  }
  // Extreme values: a plain scale over what there is.
  if (!(hi > lo) || !std::isfinite(hi - lo)) step = 0;
  const double width = kSkillWidth, height = kSkillHeight;
  const double left = kSkillLeft, right = kSkillRight, top = kSkillTop, bottom = kSkillBottom;
  double plot_w = width - left - right, plot_h = height - top - bottom;
  // Over calendar time, the first change to the last.
  const gint64 t0 = points.front().time, t1 = points.back().time;
  const double span = static_cast<double>(t1 - t0);
  auto x_of = [&](size_t index) {
    if (!(span > 0)) return left + plot_w / 2;
    return left + static_cast<double>(points[index].time - t0) / span * plot_w;
  };
  auto y_of = [&](double v) { return top + (hi - v) / (hi - lo) * plot_h; };

  std::string svg = format_text(
      "<svg class=\"chart skill-chart\" viewBox=\"0 0 %.0f %.0f\" role=\"group\" "
      "aria-label=\"Skill and weighted skill over time\" "
      "xmlns=\"http://www.w3.org/2000/svg\">",
      width, height);
  // Grid and y ticks.
  int ticks = step > 0 ? static_cast<int>(std::min(10.0, std::round((hi - lo) / step))) : 0;
  for (int i = 0; i <= ticks && step > 0; i++) {
    double v = lo + i * step;
    double y = y_of(v);
    svg += format_text("<line class=\"grid\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>",
                       left, y, width - right, y);
    svg += format_text("<text class=\"tick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%g</text>",
                       left - 5, y + 5, std::fabs(v) < step / 1e6 ? 0.0 : v);
  }
  // x ticks: the first change's day and the last's, and the day halfway
  // between them in time; within one day the hour, in a form short enough
  // that three labels never meet on the 376 units of the axis. A label
  // that would repeat its neighbour's text is left out: over two days the
  // halfway point falls on one of them.
  bool with_time = t1 - t0 < 86400;
  const char *pattern = with_time ? "%m-%d %H:%M" : "%Y-%m-%d";
  gint64 halfway = t0 + (t1 - t0) / 2;
  struct Tick {
    std::string text;
    double x;
    const char *anchor;
  };
  auto date_of = [pattern](gint64 time) {
    return strftime_local(static_cast<std::time_t>(time), pattern);
  };
  std::vector<Tick> ticks_x = {{date_of(t0), left, "start"}};
  if (span > 0) {
    Tick middle{date_of(halfway), left + plot_w / 2, "middle"};
    Tick last{date_of(t1), width - right, "end"};
    if (middle.text != ticks_x[0].text && middle.text != last.text) ticks_x.push_back(middle);
    if (last.text != ticks_x[0].text) ticks_x.push_back(last);
  }
  for (const Tick &tick : ticks_x) {
    svg += format_text("<text class=\"tick date\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\">",
                       tick.x, height - bottom + 19, tick.anchor);
    svg += html_escape(tick.text) + "</text>";
  }
  svg += format_text("<line class=\"axis\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>",
                     left, top, left, height - bottom);
  svg += format_text("<line class=\"axis\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>",
                     left, height - bottom, width - right, height - bottom);
  svg += format_text("<text class=\"label\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">"
                     "date</text>",
                     left + plot_w / 2, height - 8);
  // The two lines, weighted skill under skill.
  const char *classes[2] = {"line weighted", "line skill"};
  for (int which = 0; which < 2; which++) {
    svg += format_text("<polyline class=\"%s\" points=\"", classes[which]);
    for (size_t i = 0; i < points.size(); i++) {
      const ChartPoint &p = points[i];
      double v = which == 0 ? p.weighted_skill : p.skill;
      append_coordinate(&svg, x_of(i));
      svg += ',';
      append_coordinate(&svg, y_of(v));
      svg += ' ';
    }
    svg += "\"/>";
  }
  // A point per change on the skill line, its date and values in its
  // title: a pointer over it shows them, and so does focus with the shared
  // script (which also lets the arrow keys walk the points). Without the
  // script every point is a stop of the Tab key.
  svg += "<g class=\"points\">";
  for (size_t i = 0; i < points.size(); i++) {
    const ChartPoint &p = points[i];
    svg += "<circle class=\"point\" tabindex=\"0\" role=\"img\" cx=\"";
    append_coordinate(&svg, x_of(i));
    svg += "\" cy=\"";
    append_coordinate(&svg, y_of(p.skill));
    svg += "\" r=\"2.5\"><title>" + html_escape(point_text(p)) + "</title></circle>";
  }
  svg += "</g>";
  // Legend.
  svg += format_text("<line class=\"line skill\" x1=\"%.1f\" y1=\"13\" x2=\"%.1f\" y2=\"13\"/>"
                     "<text class=\"tick\" x=\"%.1f\" y=\"18\">skill</text>",
                     left, left + 20, left + 26);
  svg += format_text("<line class=\"line weighted\" x1=\"%.1f\" y1=\"13\" x2=\"%.1f\" y2=\"13\"/>"
                     "<text class=\"tick\" x=\"%.1f\" y=\"18\">weighted skill</text>",
                     left + 90, left + 110, left + 116);
  svg += "</svg>";
  return svg;
}

std::string bar_chart_svg(const std::vector<std::pair<std::string, double>> &bars,
                          const std::string &title) {
  if (bars.empty()) return "";
  // Drawn as narrow as the skill chart, so its text stays readable on a phone.
  constexpr double kBarsWidth = kSkillWidth, kBar = 20, kGap = 6, kLabel = 150, kValue = 64;
  double top = 0;
  for (const auto &bar : bars) top = std::max(top, bar.second);
  if (!(top > 0)) top = 1;
  double height = static_cast<double>(bars.size()) * (kBar + kGap) + kGap;
  double plot_w = kBarsWidth - kLabel - kValue;
  std::string svg = format_text(
      "<svg class=\"chart bars\" viewBox=\"0 0 %.0f %.0f\" role=\"img\" aria-label=\"", kBarsWidth,
      height);
  svg += html_escape(title) + "\" xmlns=\"http://www.w3.org/2000/svg\">";
  double y = kGap;
  for (const auto &bar : bars) {
    double value = std::isfinite(bar.second) && bar.second > 0 ? bar.second : 0;
    // Labels are clipped by the SVG's own width; <title> carries all of it.
    svg += "<g><title>" + html_escape(bar.first) + "</title>";
    svg += format_text("<text class=\"tick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">", kLabel - 8,
                  y + kBar - 5);
    std::string label = bar.first;
    if (g_utf8_strlen(label.c_str(), -1) > 20) {
      gchar *cut = g_utf8_substring(label.c_str(), 0, 19);
      label = std::string(cut) + "\xE2\x80\xA6";  // …
      g_free(cut);
    }
    svg += html_escape(label) + "</text>";
    double w = value / top * plot_w;
    svg += format_text("<rect class=\"bar\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>",
                  kLabel, y, w, kBar);
    svg += format_text("<text class=\"tick\" x=\"%.1f\" y=\"%.1f\">%g</text></g>", kLabel + w + 6,
                  y + kBar - 5, value);
    y += kBar + kGap;
  }
  svg += "</svg>";
  return svg;
}

}  // namespace brindle
