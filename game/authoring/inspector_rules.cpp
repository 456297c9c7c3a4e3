// The game's rules for values edited in the inspector, the same the content
// check applies to files (content_check.cpp), so that a live edit the check
// would refuse is refused at once, with the same words.
#include "platform/inspector/inspector_session.h"

namespace game {
namespace {

std::string AboveZero(const nlohmann::json& v) {
  if (v.is_number() && v.get<double>() <= 0)
    return "the ball's forward speed is " + v.dump() + "; it must be above 0, or the ball never reaches the finish line";
  return {};
}

const bool g_rules = [] {
  platform::FieldRules::Add("PlayerBall", "speedForward0", AboveZero);
  platform::FieldRules::Add("PlayerBall", "speedForward1", AboveZero);
  return true;
}();

}  // namespace
}  // namespace game
