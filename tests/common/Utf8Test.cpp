// Texts to and from JSON.
#include "common/Utf8.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tamsel;

namespace {

// jsonString returns text only for a string member of an object; numbers, booleans, null, objects,
// arrays and missing keys all give an empty QString.
TEST(Utf8, JsonStringMembersOnly) {
    using nlohmann::ordered_json;
    const ordered_json o = ordered_json::parse(
        R"({"text":"caf\u00e9 \u4e2d","empty":"","nul":"a\u0000b","number":5,"flag":true,"null":null,)"
        R"("object":{"text":"inner"},"array":["x"]})");
    EXPECT_EQ(jsonString(o, "text"), QString::fromUtf8("caf\u00e9 \u4e2d"));
    EXPECT_EQ(jsonString(o, "empty"), QString());
    // An escaped NUL is kept inside the text, so the result has a length of 3.
    EXPECT_EQ(jsonString(o, "nul"), QString::fromUtf8("a\0b", 3));
    for (const char* other : {"number", "flag", "null", "object", "array", "missing"})
        EXPECT_EQ(jsonString(o, other), QString()) << other;
    // A value that is no object has no members.
    for (const ordered_json& v : {ordered_json("text"), ordered_json::array({"text"}), ordered_json(), ordered_json(1)})
        EXPECT_EQ(jsonString(v, "text"), QString()) << v.dump();
    // utf8 gives the text's UTF-8 bytes.
    EXPECT_EQ(utf8(QString::fromUtf8("caf\u00e9")), "caf\u00e9");
}

}  // namespace
