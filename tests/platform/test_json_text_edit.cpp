// Setting one value of a JSON text keeps every other byte, lays a new member
// out like its neighbours, and says why when the place cannot be reached.
#include <gtest/gtest.h>

#include "platform/inspector/json_text_edit.h"

using namespace platform;
using nlohmann::json;

namespace {

TEST(JsonTextEdit, SetsOneValueAndKeepsTheRest) {
  struct Case {
    const char* what;
    const char* text;
    const char* pointer;
    json value;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"a number, in its shortest spelling", "{\"a\": 1, \"b\":   2.5 }", "/b", 0.6f, "{\"a\": 1, \"b\":   0.6 }"},
      {"the same float: untouched", "{\"b\": 0.1}", "/b", 0.1f, "{\"b\": 0.1}"},
      {"one element of an expanded list", "{\n \"p\": [\n  0,\n  1\n ]\n}", "/p", json::array({0, 2}),
       "{\n \"p\": [\n  0,\n  2\n ]\n}"},
      {"a member added after the last, indented like it", "{\n \"f\": {\n  \"a\": 1\n }\n}", "/f/b", true,
       "{\n \"f\": {\n  \"a\": 1,\n  \"b\": true\n }\n}"},
      {"into an empty object", "{\n  \"f\": {}\n}", "/f/b", "x", "{\n  \"f\": {\n    \"b\": \"x\"\n  }\n}"},
      {"objects made on the way", "{\"c\": {\"class\": \"K\"}}", "/c/fields/s", 2,
       "{\"c\": {\"class\": \"K\", \"fields\": {\"s\": 2}}}"},
      {"a list appended to", "{\"l\": [1, 2]}", "/l/2", 3, "{\"l\": [1, 2, 3]}"},
      {"a colour string stays a string", "{\"c\": \"#FF000080\"}", "/c", json::array({0, 0, 1, 0.5}),
       "{\"c\": \"#0000FF80\"}"},
      {"a list of another length, laid out again", "{\n \"l\": [\n  1\n ]\n}", "/l", json::array({1, 2}),
       "{\n \"l\": [\n  1,\n  2\n ]\n}"},
      {"escaped keys", "{\"a/b\": 1}", "/a~1b", 2, "{\"a/b\": 2}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = c.text, error;
    ASSERT_TRUE(SetJsonText(text, c.pointer, c.value, error)) << error;
    EXPECT_EQ(text, c.expected);
    EXPECT_TRUE(SameJsonValue(json::parse(text).at(json::json_pointer(c.pointer)), c.value));
  }
}

TEST(JsonTextEdit, APlaceThatCannotBeReachedLeavesTheTextAlone) {
  struct Case {
    const char* text;
    const char* pointer;
  };
  const std::vector<Case> cases = {
      {"{\"a\": 1", "/a"},         // no JSON
      {"{\"a\": 1}", "/a/b"},      // through a number
      {"{\"l\": [1]}", "/l/5"},    // past the end of a list
      {"{\"l\": [1]}", "/l/x"},    // no index
      {"{\"l\": [1]}", "/l/1/z"},  // a member of an element not there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.pointer);
    std::string text = c.text, error;
    EXPECT_FALSE(SetJsonText(text, c.pointer, 7, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace
