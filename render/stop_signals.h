// Stopping long work cleanly on SIGINT, SIGTERM and SIGHUP: while a StopSignals
// lives, those signals only set a flag that the work looks at; the work then removes
// what it had not finished and the process ends by the same signal.
#pragma once

#include <atomic>
#include <csignal>
#include <iterator>

namespace render {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Set once a stop signal has come.
  static const std::atomic<bool>& flag();
  // Ends the process by the signal that stopped the work, as it would have ended.
  [[noreturn]] void end_by_signal();

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction m_previous[std::size(kSignals)] {};
};

}  // namespace render
