// Engine log. Kept deliberately plain: one process-wide list of sinks, no
// threads, so a call costs a formatted write and nothing more.
#include "platform/base/log.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>

namespace platform {
namespace {

struct LogState {
  LogKind minimum = LogKind::Info;
  LogKind consoleMinimum = LogKind::Info;
  bool console = true;
  std::ofstream file;
  std::map<int, Log::Sink> sinks;
  int nextSink = 1;
  int errors = 0;
  Log::ContextNamer namer = nullptr;
};

LogState& State() {
  static LogState state;
  return state;
}

const char* KindLabel(LogKind kind) {
  switch (kind) {
    case LogKind::Debug: return "debug";
    case LogKind::Info: return "info";
    case LogKind::Warning: return "warning";
    case LogKind::Error: return "error";
  }
  return "?";
}

std::string ContextName(const EngineObject* context) {
  if (!context || !State().namer) return {};
  return State().namer(context);
}

}  // namespace

void Log::Write(LogKind kind, std::string_view message, const EngineObject* context) {
  LogState& s = State();
  if (kind == LogKind::Error) ++s.errors;
  if (kind < s.minimum) return;
  LogEntry entry{kind, std::string(message), ContextName(context)};
  // The context goes before the message: some messages end with a
  // machine-readable command that must stay last on its line.
  std::string line = std::string("[") + KindLabel(kind) + "] ";
  if (!entry.context.empty()) line += "<" + entry.context + "> ";
  line += entry.message;
  if (s.console && kind >= s.consoleMinimum) std::fprintf(stderr, "%s\n", line.c_str());
  if (s.file.is_open()) s.file << line << '\n' << std::flush;
  // Copy so a sink may remove itself while being called.
  auto sinks = s.sinks;
  for (auto& [id, sink] : sinks) sink(entry);
}

void Log::SetContextNamer(ContextNamer namer) { State().namer = namer; }

void Log::Debug(std::string_view m, const EngineObject* c) { Write(LogKind::Debug, m, c); }
void Log::Info(std::string_view m, const EngineObject* c) { Write(LogKind::Info, m, c); }
void Log::Warning(std::string_view m, const EngineObject* c) { Write(LogKind::Warning, m, c); }
void Log::Error(std::string_view m, const EngineObject* c) { Write(LogKind::Error, m, c); }

void Log::SetFile(const std::string& path, bool append) {
  LogState& s = State();
  if (s.file.is_open()) s.file.close();
  if (!path.empty()) {
    // The log goes to a regular file or a device the user named (a
    // terminal, /dev/null); a FIFO would block the game until read, and a
    // directory cannot be one.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
      Error("cannot open log file " + path + ": not a regular file");
      return;
    }
    s.file.open(path, append ? std::ios::app : std::ios::trunc);
    if (!s.file) Error("cannot open log file " + path);
  }
}

void Log::SetMinimumKind(LogKind kind) { State().minimum = kind; }
void Log::SetConsole(bool on) { State().console = on; }
void Log::SetConsoleMinimumKind(LogKind kind) { State().consoleMinimum = kind; }
int Log::ErrorCount() { return State().errors; }

int Log::AddSink(Sink sink) {
  LogState& s = State();
  int id = s.nextSink++;
  s.sinks.emplace(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) { State().sinks.erase(id); }

LogCapture::LogCapture(bool silenceConsole) : restoreConsole_(State().console) {
  if (silenceConsole) Log::SetConsole(false);
  sinkId_ = Log::AddSink([this](const LogEntry& e) { entries_.push_back(e); });
}

LogCapture::~LogCapture() {
  Log::RemoveSink(sinkId_);
  Log::SetConsole(restoreConsole_);
}

int LogCapture::Count(LogKind kind) const {
  int n = 0;
  for (const auto& e : entries_) n += e.kind == kind;
  return n;
}

bool LogCapture::Contains(std::string_view text) const {
  for (const auto& e : entries_)
    if (e.message.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace platform
