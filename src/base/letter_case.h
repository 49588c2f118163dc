// ASCII letter case, as file names and nodelist flags are compared: a to z
// and A to Z, every other byte as it is.
#pragma once

#include <span>
#include <string>
#include <string_view>

// a to z become A to Z; every other byte stays.
std::string upperCased(std::string text);
void upperCaseLetters(std::span<char> text);  // the same, in place

// Equal but for the letter case of a to z.
bool equalIgnoringCase(std::string_view a, std::string_view b);
