#include "nodelist/range.h"

std::string rangeText(const SearchRange& range) {
  std::string searched;
  if (range.zone != 0) searched += "Zone " + std::to_string(static_cast<uint32_t>(range.zone)) + " ";
  if (range.region != 0) searched += "Region " + std::to_string(static_cast<uint32_t>(range.region)) + " ";
  if (range.net != 0) searched += "Net " + std::to_string(static_cast<uint32_t>(range.net));
  return searched;
}
