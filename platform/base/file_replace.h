// Writing files that outside code or the player may point anywhere: the
// preference store, analytics, recordings, screenshots, generated content.
//
// ReplaceFile writes a whole file so that a reader sees either the old
// contents or the new ones, never a half-written file: the text goes to a
// fresh temporary file beside the target ("<path>.part-XXXXXX", created
// exclusively, so a stale file or a link of that name is never followed),
// is synced, and is renamed over `path`; the folder is synced after.
//
// Renaming is only for regular files. A target that exists and is not one
// (a directory, a FIFO, a socket, a block device) is refused with one error
// and left alone; a character device (/dev/null, a terminal) is refused too
// unless the caller passes Devices::WriteInPlace, for a target the user named
// on the command line, where it is then written in place. A symbolic link to
// a regular file has its target replaced and stays a link.
//
// On failure nothing at `path` changes, the temporary file is removed, and
// `error` names the file. Never throws.
#pragma once
#include <functional>
#include <ostream>
#include <string>

namespace platform {

enum class Devices { Refuse, WriteInPlace };

bool ReplaceFile(const std::string& path, const std::function<void(std::ostream&)>& write, std::string& error,
                 Devices devices = Devices::Refuse);
// A file that is new gets `newFileMode` (an existing one keeps its own).
bool ReplaceFileText(const std::string& path, const std::string& text, std::string& error,
                     Devices devices = Devices::Refuse, unsigned newFileMode = 0644);

// Appends `text` to the regular file `path` (created when missing), with one
// write so that lines of one call are never split by another writer. A
// target that is not a regular file is refused; a short write (a full disk)
// is an error. Never throws.
bool AppendToFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace platform
