// The figures of a flight that the summary gives and that a mission may promise (Expect lines).
#pragma once

#include <span>
#include <string>

namespace runner {

struct FigureInfo {
  const char *name;   // as a mission's Expect line names it
  const char *unit;   // as the summary shows it
  const char *words;  // what it is
  // Its value, once it has one, stays what it is after the focus vessel's touchdown: it needs no more of the
  // flight than that. The others (the time flown, the peaks of the whole flight) are known only at its end.
  bool final_at_touchdown;
};

std::span<const FigureInfo> Figures();
const FigureInfo *FindFigure(const std::string &name);  // nullptr for an unknown name

}  // namespace runner
