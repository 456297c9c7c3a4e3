// Engine log: information, warning and error entries with an optional
// context object. Entries go to standard error and, when set, to a file;
// tests can install a capture sink to read them back.
// Depends on nothing but the standard library. Single-threaded by design.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class EngineObject;

enum class LogKind { Debug, Info, Warning, Error };

struct LogEntry {
  LogKind kind;
  std::string message;
  std::string context;  // name of the context object, empty when none
};

class Log {
 public:
  using Sink = std::function<void(const LogEntry&)>;

  static void Debug(std::string_view message, const EngineObject* context = nullptr);
  static void Info(std::string_view message, const EngineObject* context = nullptr);
  static void Warning(std::string_view message, const EngineObject* context = nullptr);
  static void Error(std::string_view message, const EngineObject* context = nullptr);
  static void Write(LogKind kind, std::string_view message, const EngineObject* context = nullptr);

  // Also write every entry to this file ("" closes it): appended, or from
  // an emptied file when `append` is false.
  static void SetFile(const std::string& path, bool append = true);
  // Entries of a lower kind than this are dropped (default: Info).
  static void SetMinimumKind(LogKind kind);
  // Standard error on or off (tests turn it off when they capture).
  static void SetConsole(bool on);
  // Entries of a lower kind than this stay off standard error, but still go
  // to the file and the sinks (default: Info, all of them). A player's
  // terminal shows warnings and errors; the runner's --verbose adds the rest.
  static void SetConsoleMinimumKind(LogKind kind);
  // Extra sink; returns an id for RemoveSink.
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
  static int ErrorCount();  // errors written since start-up

  // How a context object reads in an entry. The log knows objects only by
  // name; the object model, which sits above it, installs this at start-up.
  using ContextNamer = std::string (*)(const EngineObject*);
  static void SetContextNamer(ContextNamer namer);
};

// Collects every entry while alive; handy in tests.
class LogCapture {
 public:
  explicit LogCapture(bool silenceConsole = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogEntry>& Entries() const { return entries_; }
  int Count(LogKind kind) const;
  bool Contains(std::string_view text) const;  // any entry containing text
  void Clear() { entries_.clear(); }

 private:
  std::vector<LogEntry> entries_;
  int sinkId_;
  bool restoreConsole_;
};

}  // namespace platform
