// The nesting bound of JSON that peers send. A JSON value nested thousands of levels deep parses
// (the parser keeps its own stack), but copying, dumping or comparing it recurses once per level
// and overflows the thread's stack. Every text a peer sends is measured with this check before
// anything walks it, and refused when it nests deeper than the bound.
#pragma once

#include <string_view>

namespace tamsel {

// The deepest nesting taken from a peer; the suite's own messages nest two or three levels.
inline constexpr int kMaxPeerJsonDepth = 64;

// The error a refused text is answered with.
inline constexpr char kJsonTooDeepText[] = "JSON nested deeper than 64 levels";

// True when the text opens more than maxDepth objects and arrays inside one another. Brackets
// inside strings do not count. The text need not be valid JSON (nothing else is checked); the
// scan is linear and uses no stack.
bool JsonNestsDeeperThan(std::string_view text, int maxDepth = kMaxPeerJsonDepth);

}  // namespace tamsel
