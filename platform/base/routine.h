// Stepped routines: C++ coroutines that suspend across frames, owned by a
// component. They resume on the main thread in the frame order (after the
// frame ticks, or at the end of the frame), and end quietly when their owner
// is destroyed or its object deactivated.
//
//   Routine Wait(Engine& e) {
//     while (!ready) co_await NextFrame{};
//     co_await WaitForSeconds{0.5f};    // scaled game time
//     co_await EndOfFrame{};
//   }
//   engine.StartRoutine(*this, Wait(engine));
#pragma once
#include <coroutine>
#include <functional>
#include <utility>

namespace platform {

enum class RoutineWait { NextFrame, EndOfFrame, Seconds, Until };

class Routine {
 public:
  struct promise_type {
    RoutineWait wait = RoutineWait::NextFrame;
    float seconds = 0;  // Seconds: remaining scaled time
    std::function<bool()> until;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

namespace detail {
template <RoutineWait W>
struct SimpleAwait {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = W; }
  void await_resume() const noexcept {}
};
}  // namespace detail

struct NextFrame : detail::SimpleAwait<RoutineWait::NextFrame> {};
struct EndOfFrame : detail::SimpleAwait<RoutineWait::EndOfFrame> {};

struct WaitForSeconds {
  float seconds;
  bool await_ready() const noexcept { return seconds <= 0; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = RoutineWait::Seconds;
    h.promise().seconds = seconds;
  }
  void await_resume() const noexcept {}
};

struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return condition(); }
  void await_suspend(Routine::Handle h) {
    h.promise().wait = RoutineWait::Until;
    h.promise().until = std::move(condition);
  }
  void await_resume() const noexcept {}
};

}  // namespace platform
