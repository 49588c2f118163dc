// The pages' charts: SVG that fills the content column at a fixed height,
// x along the width in percent and y in pixels, so that its text keeps its
// size from a phone's window to a wide screen. No script: each point's and
// each bar's <title> is its tooltip. Every text given is escaped here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A line of a chart over time: its label and a value per date, negative
// where it has none.
struct ChartSeries {
  std::string label;
  std::vector<double> values;
};

// Lines over time, at most one solid, each in a colour and a dash of its
// own; a time axis labelled by year, a value axis of three to six round
// values (0 to 100 for percentages).
struct TimeChart {
  std::string caption;
  std::vector<std::string> dates;  // "YYYY-MM-DD", one per point, oldest first
  std::vector<ChartSeries> series;
  bool percent = false;  // values are shares, "45%"; else counts, "12 entries"
};
void appendTimeChart(std::string& out, const TimeChart& chart);

// A bar up for each date's new (and back) nodes, one down for those gone.
// The first date, where every node is new, sets no scale: its bar is cut
// and says its number.
void appendNewAndGoneChart(std::string& out, const std::vector<std::string>& dates, const std::vector<uint32_t>& added,
                           const std::vector<uint32_t>& gone);

// Two bars a row, newer (solid) beside older (hatched), with their numbers.
struct BarRow {
  std::string label;
  uint32_t newer = 0, older = 0;
};
void appendNewerOlderBars(std::string& out, const std::string& caption, const std::vector<BarRow>& rows);
