// Shared fixture of the framework tests: an empty engine, a captured log
// and DLog restored to its defaults.
#pragma once
#include <gtest/gtest.h>

#include "havrik/core/dlog.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"

namespace havrik_test {

class HavrikTest : public ::testing::Test {
 protected:
  HavrikTest() : engine_(MakeConfig()) {
    havrik::DLog::currentLevel = havrik::DLog::Level::Normal;
    havrik::DLog::ignoreFilter.reset();
  }
  ~HavrikTest() override {
    havrik::DLog::currentLevel = havrik::DLog::Level::Normal;
    havrik::DLog::ignoreFilter.reset();
  }
  static platform::EngineConfig MakeConfig() {
    platform::EngineConfig cfg;
    cfg.loadContent = false;
    return cfg;
  }
  platform::LogCapture log_;
  platform::Engine engine_;
};

// Counts calls; its method is the subscription target.
class Counter : public platform::Component {
  RS_OBJECT(Counter, platform::Component)
 public:
  int calls = 0;
  std::vector<std::string>* order = nullptr;
  std::string tag;
  void Hit() {
    ++calls;
    if (order) order->push_back(tag);
  }
};

}  // namespace havrik_test
