// The median of a benchmark's repeated runs.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

namespace tamsel::bench {

// The middle one of the runs ordered by key (the upper middle one of an even count); a
// value-initialised T when there were none. key picks the figure a run is ordered by, e.g.
// &Figure::ms; without it the values themselves are ordered.
template <class T, class Key = std::identity>
T median(std::vector<T> runs, Key key = {}) {
    if (runs.empty()) return T{};
    std::ranges::sort(runs, std::ranges::less{}, key);
    return runs[runs.size() / 2];
}

}  // namespace tamsel::bench
