// Reading designers' data files (scenes, templates, assets) whole into
// memory, with a size limit: a parsed JSON document takes many times its
// file size, so a runaway file would take the machine's memory before any
// error could be reported.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

// The largest scene, template or asset file read, in bytes (64 MiB).
inline constexpr std::uintmax_t kMaxContentFileBytes = 64ull * 1024 * 1024;

// Reads `path` into `text`; false with `error` set (naming the file) when it
// cannot be read, is not a regular file (a directory, a FIFO, a device such
// as /dev/zero: refused without waiting on it) or is larger than `limit`.
// Every reader of outside files goes through here. Never throws.
bool ReadContentFile(const std::string& path, std::string& text, std::string& error,
                     std::uintmax_t limit = kMaxContentFileBytes);
bool ReadContentBytes(const std::string& path, std::vector<unsigned char>& bytes, std::string& error,
                      std::uintmax_t limit = kMaxContentFileBytes);

// The deepest nesting of arrays and objects accepted in a content document.
// Deeper documents are refused before parsing: copying, printing and
// comparing a JSON value recurse through it.
inline constexpr int kMaxJsonNesting = 1024;

// Parses a content document; false with `error` ("<file>: malformed JSON:
// ..." with the position, or the nesting) when it is not JSON or nested
// deeper than kMaxJsonNesting. Never throws.
bool ParseContentJson(const std::string& text, const std::string& file, nlohmann::json& out, std::string& error);

}  // namespace platform
