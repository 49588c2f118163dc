#include "documents/charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "documents/web_page.h"

namespace {

// The lines' colours and dashes: the first solid, every other dashed.
const char* const colours[] = {"#1b1b1b", "#3d5a80", "#c1121f", "#2a9d8f", "#e76f51", "#6a4c93",
                               "#8a5a00", "#0077b6", "#588157", "#b5179e", "#555555"};
const char* const dashes[] = {"",        "6 3",      "2 2", "8 3 2 3",     "1 3", "10 4",
                              "4 1 1 1", "12 3 3 3", "3 6", "8 2 2 2 2 2", "5 5"};
constexpr size_t styles = std::size(colours);

constexpr int plotTop = 10, plotHeight = 180, axisHeight = 26;
constexpr double left = 5.0, span = 93.0;  // where the plot stands across the width, in percent

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// A length or a place across the chart, "12.345%".
std::string percent(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f%%", value);
  return text;
}

// Where a fraction of the plot's width stands across the chart.
std::string percentOf(double fraction) { return percent(left + span * fraction); }

// A round step for an axis up to `largest`: 1, 2 or 5 times a power of
// ten, so that three to six of them reach it.
double roundStep(double largest) {
  if (largest <= 0) return 1;
  const double rough = largest / 4;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double factor : {1.0, 2.0, 5.0, 10.0})
    if (factor * power >= rough) return std::max(1.0, factor * power);
  return std::max(1.0, 10 * power);
}

// The day number of a date "YYYY-MM-DD" (days since 1970-01-01).
long dayOf(const std::string& date) {
  int y = 1970, m = 1, d = 1;
  std::sscanf(date.c_str(), "%d-%d-%d", &y, &m, &d);
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Where each date stands across the plot, 0 to 1, by its day.
std::vector<double> placesOf(const std::vector<std::string>& dates) {
  std::vector<double> places;
  if (dates.empty()) return places;
  const long first = dayOf(dates.front()), last = dayOf(dates.back());
  for (const std::string& date : dates)
    places.push_back(last == first ? 0.5 : static_cast<double>(dayOf(date) - first) / (last - first));
  return places;
}

// A label for each year (every second or fifth where they would crowd),
// at its first day; the two dates where the span is within a year.
void appendTimeAxis(std::string& out, const std::vector<std::string>& dates, int y) {
  if (dates.empty()) return;
  const int firstYear = std::atoi(dates.front().c_str()), lastYear = std::atoi(dates.back().c_str());
  const long first = dayOf(dates.front()), last = dayOf(dates.back());
  if (lastYear == firstYear || last == first) {
    out += "<text x=\"" + percentOf(0) + "\" y=\"" + std::to_string(y) + "\">" + escapedText(dates.front()) + "</text>";
    if (dates.size() > 1)
      out += "<text x=\"" + percentOf(1) + "\" y=\"" + std::to_string(y) + "\" text-anchor=\"end\">" +
             escapedText(dates.back()) + "</text>";
    return;
  }
  const int years = lastYear - firstYear;
  const int every = years <= 8 ? 1 : years <= 16 ? 2 : 5;
  for (int year = firstYear + 1; year <= lastYear; ++year) {
    if (year % every != 0) continue;
    const double at = static_cast<double>(dayOf(std::to_string(year) + "-01-01") - first) / (last - first);
    out += "<line x1=\"" + percentOf(at) + "\" x2=\"" + percentOf(at) + "\" y1=\"" + std::to_string(plotTop) +
           "\" y2=\"" + std::to_string(plotTop + plotHeight) + "\" stroke=\"#ececec\"/>";
    out += "<text x=\"" + percentOf(at) + "\" y=\"" + std::to_string(y) + "\" text-anchor=\"middle\">" +
           std::to_string(year) + "</text>";
  }
}

void openSvg(std::string& out, const std::string& caption, int height) {
  out += "<figure><figcaption>" + escapedText(caption) +
         "</figcaption><svg class=\"chart\" role=\"img\" aria-label=\"" + escapedText(caption) +
         "\" width=\"100%\" height=\"" + std::to_string(height) + "\">";
}

}  // namespace

void appendTimeChart(std::string& out, const TimeChart& chart) {
  const std::vector<double> places = placesOf(chart.dates);
  double largest = chart.percent ? 100 : 1;
  if (!chart.percent)
    for (const ChartSeries& series : chart.series)
      for (double value : series.values) largest = std::max(largest, value);
  const double step = chart.percent ? 25 : roundStep(largest);
  const double top = chart.percent ? 100 : std::ceil(largest / step) * step;
  const auto yOf = [&](double value) { return plotTop + plotHeight - value * plotHeight / top; };
  openSvg(out, chart.caption, plotTop + plotHeight + axisHeight);
  for (double tick = 0; tick <= top + step / 2; tick += step) {
    const std::string y = number(std::round(yOf(tick)));
    out += "<line x1=\"" + percentOf(0) + "\" x2=\"" + percentOf(1) + "\" y1=\"" + y + "\" y2=\"" + y +
           "\" stroke=\"#d8d8d8\"/><text x=\"0\" y=\"" + number(std::round(yOf(tick)) - 3) + "\">" + number(tick) +
           (chart.percent ? "%" : "") + "</text>";
  }
  appendTimeAxis(out, chart.dates, plotTop + plotHeight + 18);
  // The lines in a plot stretched to the width; strokes keep their width.
  std::string points;
  out += "<svg x=\"0\" y=\"0\" width=\"100%\" height=\"" + std::to_string(plotTop + plotHeight) +
         "\" viewBox=\"0 0 1000 " + std::to_string(plotTop + plotHeight) + "\" preserveAspectRatio=\"none\">";
  for (size_t k = 0; k < chart.series.size(); ++k) {
    const ChartSeries& series = chart.series[k];
    std::string path;
    bool drawing = false;
    for (size_t i = 0; i < series.values.size() && i < places.size(); ++i) {
      if (series.values[i] < 0) {
        drawing = false;
        continue;
      }
      path += drawing ? 'L' : 'M';
      path += number(std::round((left + span * places[i]) * 100) / 10) + " " +
              number(std::round(yOf(series.values[i]) * 10) / 10);
      drawing = true;
      char value[48];
      std::snprintf(value, sizeof value, chart.percent ? "%.1f%%" : "%.0f entries", series.values[i]);
      // Each point is a target for its tooltip; the line shows it.
      const std::string title = escapedText(chart.dates[i]) + ": " + value +
                                (k == 0 && !chart.percent ? "" : ", " + escapedText(series.label));
      points += "<circle class=\"mark\" cx=\"" + percentOf(places[i]) + "\" cy=\"" +
                number(std::round(yOf(series.values[i]))) + "\" r=\"4\" fill=\"transparent\"><title>" + title +
                "</title></circle>";
    }
    out += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + colours[k % styles] + "\" stroke-width=\"" +
           (k == 0 ? "2.5" : "1.5") + "\" stroke-dasharray=\"" + dashes[k % styles] +
           "\" vector-effect=\"non-scaling-stroke\"/>";
  }
  out += "</svg>" + points + "</svg><ul class=\"legend\">";
  for (size_t k = 0; k < chart.series.size(); ++k)
    out += std::string("<li><svg width=\"28\" height=\"10\" aria-hidden=\"true\"><path d=\"M0 5H28\" stroke=\"") +
           colours[k % styles] + "\" stroke-width=\"2\" stroke-dasharray=\"" + dashes[k % styles] + "\"/></svg> " +
           escapedText(chart.series[k].label) + "</li>";
  out += "</ul></figure>";
}

void appendNewAndGoneChart(std::string& out, const std::vector<std::string>& dates, const std::vector<uint32_t>& added,
                           const std::vector<uint32_t>& gone) {
  const size_t n = dates.size();
  // The first edition sets the scale only where it is the only one.
  uint32_t largest = 1;
  for (size_t i = n > 1 ? 1 : 0; i < n; ++i) largest = std::max({largest, added[i], gone[i]});
  const double step = roundStep(largest);
  const double top = std::ceil(largest / step) * step;
  // A first bar beyond the scale gets a band above the plot for its number,
  // clear of the axis's labels.
  const bool cut = n > 1 && added[0] > top;
  const int band = cut ? 16 : 0, half = 80, middle = plotTop + band + half;
  openSvg(out, "New (up) and gone (down) per edition", plotTop + band + 2 * half + axisHeight);
  for (double tick = step; tick <= top + step / 2; tick += step) {
    for (int sign : {-1, 1}) {
      const long y = std::lround(middle - sign * tick * half / top);
      out += "<line x1=\"" + percentOf(0) + "\" x2=\"" + percentOf(1) + "\" y1=\"" + std::to_string(y) + "\" y2=\"" +
             std::to_string(y) + "\" stroke=\"#ececec\"/><text x=\"0\" y=\"" + std::to_string(y + 4) + "\">" +
             (sign > 0 ? "+" : "-") + number(tick) + "</text>";
    }
  }
  out += "<line x1=\"" + percentOf(0) + "\" x2=\"" + percentOf(1) + "\" y1=\"" + std::to_string(middle) + "\" y2=\"" +
         std::to_string(middle) + "\" stroke=\"#9a9a9a\"/>";
  const std::vector<double> places = placesOf(dates);
  const double width = std::max(0.15, span / static_cast<double>(std::max<size_t>(n, 1)) * 0.8);
  for (size_t i = 0; i < n; ++i) {
    const auto heightOf = [&](uint32_t count) { return std::min<double>(half, count * half / top); };
    const double up = heightOf(added[i]), down = heightOf(gone[i]);
    const std::string x = percent(std::max(0.0, left + span * places[i] - width / 2)), w = percent(width);
    const std::string title = "<title>" + escapedText(dates[i]) + ": +" + std::to_string(added[i]) + " new, -" +
                              std::to_string(gone[i]) + " gone</title>";
    out += std::string("<rect class=\"mark\" x=\"") + x + "\" y=\"" + number(std::round((middle - up) * 10) / 10) +
           "\" width=\"" + w + "\" height=\"" + number(std::round(up * 10) / 10) + "\" fill=\"#2a9d8f\">" + title +
           "</rect>";
    out += std::string("<rect class=\"mark\" x=\"") + x + "\" y=\"" + std::to_string(middle) + "\" width=\"" + w +
           "\" height=\"" + number(std::round(down * 10) / 10) + "\" fill=\"#c1121f\">" + title + "</rect>";
    // A bar beyond the scale is cut: a white notch, and its number.
    if (added[i] > top) {
      out += std::string("<rect x=\"") + x + "\" y=\"" + std::to_string(plotTop + band + 6) + "\" width=\"" + w +
             "\" height=\"3\" fill=\"#fff\"/><text x=\"" + percentOf(places[i]) + "\" y=\"" +
             std::to_string(plotTop + 2) + "\" dx=\"4\">+" + std::to_string(added[i]) + " (cut)</text>";
    }
  }
  appendTimeAxis(out, dates, plotTop + band + 2 * half + 18);
  out += "</svg></figure>";
}

void appendNewerOlderBars(std::string& out, const std::string& caption, const std::vector<BarRow>& rows) {
  uint32_t largest = 1;
  for (const BarRow& row : rows) largest = std::max({largest, row.newer, row.older});
  constexpr int rowHeight = 40;
  openSvg(out, caption, static_cast<int>(rows.size()) * rowHeight + 24);
  out +=
      "<defs><pattern id=\"older\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\">"
      "<path d=\"M0,6 L6,0\" stroke=\"#3d5a80\" stroke-width=\"1.5\"/></pattern></defs>"
      "<rect x=\"0\" y=\"2\" width=\"12\" height=\"10\" fill=\"#3d5a80\"/><text x=\"16\" y=\"11\">newer</text>"
      "<rect x=\"70\" y=\"2\" width=\"12\" height=\"10\" fill=\"url(#older)\" stroke=\"#3d5a80\"/>"
      "<text x=\"86\" y=\"11\">older</text>";
  int y = 24;
  for (const BarRow& row : rows) {
    const auto widthOf = [&](uint32_t count) { return percent(78.0 * count / largest); };
    const std::string label = escapedText(row.label);
    out += "<text x=\"0\" y=\"" + std::to_string(y + 10) + "\">" + label + "</text>";
    out += "<rect class=\"mark\" x=\"0\" y=\"" + std::to_string(y + 14) + "\" width=\"" + widthOf(row.newer) +
           "\" height=\"9\" fill=\"#3d5a80\"><title>" + label + ", newer: " + std::to_string(row.newer) +
           " entries</title></rect>";
    out += "<rect class=\"mark\" x=\"0\" y=\"" + std::to_string(y + 25) + "\" width=\"" + widthOf(row.older) +
           "\" height=\"9\" fill=\"url(#older)\" stroke=\"#3d5a80\"><title>" + label +
           ", older: " + std::to_string(row.older) + " entries</title></rect>";
    // Each number just after its bar.
    out += "<text x=\"" + widthOf(row.newer) + "\" dx=\"4\" y=\"" + std::to_string(y + 23) + "\">" +
           std::to_string(row.newer) + "</text><text x=\"" + widthOf(row.older) + "\" dx=\"4\" y=\"" +
           std::to_string(y + 34) + "\">" + std::to_string(row.older) + "</text>";
    y += rowHeight;
  }
  out += "</svg></figure>";
}
