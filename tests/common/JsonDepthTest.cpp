// The nesting bound of peers' JSON: brackets are counted outside strings only, escapes inside
// strings do not end them, and the bound itself is allowed.
#include "common/JsonDepth.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

using tamsel::JsonNestsDeeperThan;
using tamsel::kMaxPeerJsonDepth;

namespace {

// Wraps "1" in `levels` openers and closers, so nested(2) is "[[1]]" with depth 2, and the object
// form gives {"a":{"a":1}}.
std::string nested(int levels, const std::string& open = "[", const std::string& close = "]") {
    std::string s;
    for (int i = 0; i < levels; ++i) s += open;
    s += "1";
    for (int i = 0; i < levels; ++i) s += close;
    return s;
}

}  // namespace

TEST(JsonDepth, CountsBracketsOutsideStrings) {
    // tooDeep means the nesting exceeds maxDepth. For example, {"a":[1,2]} reaches 2, which is too
    // deep for a bound of 1 and fine for 2. The escaped-backslash case ends its string at the
    // quote, so [[1]] inside the object reaches 3. Stray closers leave the count at 0, so
    // nested(3) still measures 3.
    const struct {
        const char* what;
        std::string text;
        int maxDepth;
        bool tooDeep;
    } cases[] = {
        {"flat object", R"({"cmd":"STATUS","battery":5})", 1, false},
        {"array inside an object", R"({"a":[1,2]})", 1, true},
        {"array inside an object, bound 2", R"({"a":[1,2]})", 2, false},
        {"siblings do not add up", R"({"a":[1],"b":{"c":2},"d":[[3]]})", 3, false},
        {"at the bound", nested(kMaxPeerJsonDepth), kMaxPeerJsonDepth, false},
        {"one past the bound", nested(kMaxPeerJsonDepth + 1), kMaxPeerJsonDepth, true},
        {"objects count as arrays do", nested(kMaxPeerJsonDepth + 1, "{\"a\":", "}"), kMaxPeerJsonDepth, true},
        {"the review's frame", "{\"cmd\":\"STATUS\",\"a\":" + nested(16000) + "}", kMaxPeerJsonDepth, true},
        {"brackets inside a string", "{\"a\":\"" + std::string(500, '[') + "\"}", 2, false},
        {"escaped quote keeps the string open", R"({"a":"\"[[[[","b":1})", 1, false},
        {"escaped backslash ends before the quote", R"({"a":"\\","b":[[1]]})", 2, true},
        {"unbalanced closers do not go below zero", "]]]]" + nested(3), 3, false},
        {"not JSON at all, still measured", std::string(10, '{'), 9, true},
        {"empty", "", 0, false},
    };
    // Each case's label goes into the failure message so a failing entry can be identified.
    for (const auto& c : cases) EXPECT_EQ(JsonNestsDeeperThan(c.text, c.maxDepth), c.tooDeep) << c.what;
}

// The measure agrees with the parser's own depth on valid JSON.
TEST(JsonDepth, AgreesWithTheParser) {
    // Two valid texts: one with "]]]" inside a string value, and one whose keys hold an escaped
    // quote.
    for (const std::string& text : {std::string(R"({"a":{"b":[{"c":"]]]"}]}})"), nested(5, "{\"k\\\"\":", "}")}) {
        ASSERT_TRUE(nlohmann::json::accept(text)) << text;
        int depth = 0;
        // Raises depth while the text is still deeper than d; a text of depth 4 is too deep for d
        // 0 to 3, so depth ends at 4. The loop stops at 10.
        for (int d = 0; d < 10 && JsonNestsDeeperThan(text, d); ++d) depth = d + 1;
        int parsed = 0;
        const nlohmann::json doc =
            nlohmann::json::parse(text, [&](int level, nlohmann::json::parse_event_t, nlohmann::json&) {
                parsed = std::max(parsed, level);
                return true;
            });
        EXPECT_FALSE(doc.is_discarded()) << text;
        EXPECT_EQ(depth, parsed) << text;
    }
}
