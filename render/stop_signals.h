// Stopping long work cleanly on every signal that would end the process (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE...): while a StopSignals lives,
// those signals only set a flag that the work looks at; the work then removes what it
// had not finished and the process ends by the same signal.
#pragma once

#include <atomic>
#include <csignal>
#include <iterator>

#include "files/temporary_names.h"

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
  // The work has succeeded (its file is in place): the signals stay caught to the
  // end, so that one coming after cannot end the process as though it had failed.
  void keep() { m_kept = true; }

 private:
  static constexpr auto& kSignals = files::kEndingSignals;
  struct sigaction m_previous[std::size(kSignals)] {};
  bool m_kept = false;
};

}  // namespace render
