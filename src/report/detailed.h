// The detailed report: the changed lines field by field.
#pragma once

#include <vector>

#include "documents/report_file.h"
#include "report/differences.h"

// Every field that changed, subsection by subsection, from the line change
// records' lines split, with a progress counter for each changed line.
void writeDetailedReport(ReportFile& report, bool nodeNumbersOnly, const std::vector<Difference>& changes);
