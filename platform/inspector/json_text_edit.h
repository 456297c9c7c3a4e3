// Edits one value of a JSON text in place, keeping every other byte: the
// inspector saves a designer's change into a content file so that the
// file's diff holds that change alone (key order, layout, number spellings
// and colour strings elsewhere stay as the designer or a script wrote them).
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

// Sets the value at `pointer` ("/objects/3/components/0/fields/speed") of
// `text`, a JSON document, to `value`. Parts of `value` equal to what the
// text holds keep their text: numbers count as equal when they read as the
// same float, a colour as equal to its "#RRGGBB" spelling; a changed colour
// written as "#RRGGBB" stays a string. A missing member is added after the
// last member of its object, indented like it (objects missing on the way
// are made); an array index one past the end appends. False with `error`
// (text unchanged) when the text is no JSON or the pointer runs through a
// value that is neither an object nor an array, or past an array's end.
bool SetJsonText(std::string& text, std::string_view pointer, const nlohmann::json& value, std::string& error);

// True when `a` and `b` mean the same to the engine's readers (numbers as
// floats, colours by value whether spelled as strings or arrays).
bool SameJsonValue(const nlohmann::json& a, const nlohmann::json& b);

// `value` with every float that a float field gives back written in its
// shortest form (0.6f, not 0.6000000238418579).
nlohmann::json ShortestFloats(const nlohmann::json& value);

}  // namespace platform
