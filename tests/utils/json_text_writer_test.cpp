// The writer's text must be exactly what dump() gives for the same values: texts with escapes,
// UTF-8 and long runs that make the buffer grow part way through a text. The structure it counts
// must be what measureJsonStructure finds in that text.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "utils/json_text_writer.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

std::vector<std::string> writerTexts() {
    std::string everyAsciiByte;
    for (int byte = 0; byte < 0x80; ++byte) everyAsciiByte.push_back(static_cast<char>(byte));
    std::string longEscapes;
    for (int i = 0; i < 3000; ++i) longEscapes += "a\"\x01";
    return {"",
            "plain",
            everyAsciiByte,
            "Zoë, Łukasz, 日本, 😀",
            std::string(5000, 'x') + "é" + std::string(5000, '\n'),
            longEscapes,
            "\xc3\xa9\t\xe2\x82\xac\\\xf0\x9f\x98\x80"};
}

TEST(JsonTextWriter, TextsKeysAndNumbersAreWrittenAsDumpWritesThem) {
    JsonTextWriter out;
    Json tree = Json::array();
    out.beginArray();
    for (const auto& text : writerTexts()) {
        out.text(text);
        tree.push_back(text);
        out.beginObject();
        out.anyKey(text);
        out.integer(-9223372036854775807 - 1);
        out.key("next");
        out.unsignedInteger(18446744073709551615u);
        out.endObject();
        tree.push_back(Json{{text, -9223372036854775807 - 1}, {"next", 18446744073709551615u}});
    }
    out.real(0.1);
    tree.push_back(0.1);
    // A tree written inside two open lists, itself deeper than the rest, with texts that look
    // like structure.
    const Json inner = Json{{"list", {1, nullptr, true, {{"{[,", Json::array({Json::array({"]}\"\\"})})}}}}};
    out.beginArray();
    out.json(inner);
    out.beginArray();
    out.endArray();
    out.endArray();
    tree.push_back(Json::array({inner, Json::array()}));
    out.endArray();
    const JsonStructure counted = out.structure();
    const std::string text = out.take();
    EXPECT_EQ(text, tree.dump());
    EXPECT_EQ(counted, measureJsonStructure(text));
    EXPECT_EQ(out.structure(), JsonStructure{}) << "an emptied writer starts counting again";
}

TEST(JsonTextWriter, MalformedUtf8ThrowsAsDumpThrowsAndLeavesWhatCameBefore) {
    for (const std::string bad : {"\xff", "ok \xc3", "\xed\xa0\x80 surrogate", "\xe0\x80\x80 overlong"}) {
        SCOPED_TRACE(bad);
        std::string expected;
        try {
            (void)Json(bad).dump();
        } catch (const Json::type_error& error) {
            expected = error.what();
        }
        ASSERT_FALSE(expected.empty());
        JsonTextWriter out;
        out.beginArray();
        out.text("before");
        try {
            out.text(bad);
            ADD_FAILURE() << "no error";
        } catch (const Json::type_error& error) {
            EXPECT_EQ(std::string(error.what()), expected);
        }
        out.endArray();
        // The text that failed is not counted; the separator before it was written and is.
        EXPECT_EQ(out.structure(), measureJsonStructure(R"(["before",])"));
        EXPECT_EQ(out.take(), R"(["before",])");
    }
}

}  // namespace
}  // namespace morvalen
