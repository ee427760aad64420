// svg_chart.h: the site's charts as inline SVG written here, so a page
// needs no script or library to show them. Labels are escaped for markup.
#ifndef BRINDLE_HOST_SITE_SVG_CHART_H
#define BRINDLE_HOST_SITE_SVG_CHART_H

#include <string>
#include <utility>
#include <vector>

#include "host/site/skill_history.h"

namespace brindle {

// What a point of the skill chart tells: "2025-11-07 21:04 CET: skill
// 1012.3, weighted skill 1008.1".
std::string point_text(const ChartPoint &point);

// Skill and weighted skill: two lines over the player's rating changes in
// order (the dates of the first, middle and last change as labels, none
// twice), a point per change that tells its date and values, skill
// on the y axis, both axes labelled, and a legend. Points
// whose values are not finite are left out; an empty string when no point
// remains.
std::string skill_chart_svg(const std::vector<ChartPoint> &points);

// Horizontal bars, one per (label, value) in the order given; labels are
// visible text (html_text.h) and are escaped here. Empty when `bars` is.
std::string bar_chart_svg(const std::vector<std::pair<std::string, double>> &bars,
                          const std::string &title);

}  // namespace brindle

#endif
