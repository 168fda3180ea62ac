#include "support/case_fold.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// Every step-th unit from first to last folds to itself + delta; with a step of 2 the units in
// between (the lower-case halves of upper/lower pairs) stay. Sorted, never overlapping.
struct FoldRun {
  char16_t first, last;
  int32_t delta;
  int32_t step;
};

constexpr FoldRun kFoldRuns[] = {
#include "support/case_fold_table.inc"
};

}  // namespace

char16_t FoldCaseUnit(char16_t unit) {
  // ASCII first: almost every path is mostly ASCII.
  if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? (char16_t)(unit + 32) : unit;
  const FoldRun* run = std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), unit,
                                        [](char16_t u, const FoldRun& r) { return u < r.first; });
  if (run == std::begin(kFoldRuns)) return unit;
  --run;
  if (unit > run->last || (unit - run->first) % run->step != 0) return unit;
  return (char16_t)(unit + run->delta);
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCaseUnit(a[i]) != FoldCaseUnit(b[i])) return false;
  }
  return true;
}
