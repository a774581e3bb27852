// A results file of a dispersed set on any text, as --merge reads it: its rows read, or refused with one line
// (UsageError); rows read sum up, name the flights missing, and each row written again reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "dispersion.h"
#include "options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  std::vector<runner::FlightResult> rows;
  try {
    rows = runner::ResultsOfText(text, "fuzz.csv");
  } catch (const runner::UsageError &) {
    return 0;
  }
  for (const runner::FlightResult &r : rows) {
    const std::string row = runner::ResultsRow(r);
    const auto back = runner::ResultsOfText(runner::ResultsHeader() + row, "again.csv");
    if (back.size() != 1 || runner::ResultsRow(back[0]) != row) {
      std::fprintf(stderr, "a row does not read back as written: %s", row.c_str());
      __builtin_trap();
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](auto &a, auto &b) { return a.flight < b.flight; });
  const runner::SetSummary summary = runner::Summarize(rows);
  std::ostream nowhere(nullptr);
  runner::PrintSetSummary(summary, rows, nowhere);
  (void)runner::MissingFlights(rows);
  return 0;
}
