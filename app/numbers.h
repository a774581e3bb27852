// How the runner reads a number, in every option, every timed input and the mission block alike: a decimal
// number as a person writes it ("0.02", "-3", "1.5e3"), finite. strtod alone would also take "nan", "inf",
// hexadecimal floats ("0x10") and leading blanks, none of which anyone means as a time or a step.
#pragma once

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "sim/files/files.h"

namespace runner {

inline std::optional<double> ParseDecimal(const std::string &text) { return sim::ParseDecimal(text); }

// A whole number 0 or more as decimal digits alone ("0x10", "+3" and "1e3" are not), at most 19 of them so
// that any fits 64 bits: a count or a seed.
inline std::optional<unsigned long long> ParseDigits(const std::string &text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19)
    return std::nullopt;
  return std::strtoull(text.c_str(), nullptr, 10);
}

// A check for CLI11: a number of seconds, above 0 where `positive`, else 0 or more. (CLI11 puts the option's
// name in front of what this returns.)
inline std::function<std::string(const std::string &)> Seconds(bool positive) {
  return [positive](const std::string &text) -> std::string {
    const auto t = ParseDecimal(text);
    if (t && (positive ? *t > 0 : *t >= 0)) return "";
    return std::string("wanted ") + (positive ? "a number of seconds above 0" : "a number of seconds, 0 or more") +
           ", not \"" + text + "\"";
  };
}

}  // namespace runner
