#include "render/stop_signals.h"

#include <cstdlib>

namespace render {
namespace {

// The signal that stopped the work; a handler can only set a flag of this kind.
volatile std::sig_atomic_t g_stop_signal = 0;
std::atomic<bool> g_stop{false};

extern "C" void stop_work(int signal_number) {
  g_stop_signal = signal_number;
  g_stop.store(true);
}

}  // namespace

StopSignals::StopSignals() {
  g_stop_signal = 0;
  g_stop.store(false);
  struct sigaction action {};
  action.sa_handler = stop_work;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &m_previous[i]);
    // A signal ignored by whoever started the program (a background job) stays ignored.
    if (m_previous[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
  }
}

StopSignals::~StopSignals() {
  if (m_kept) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &m_previous[i], nullptr);
}

const std::atomic<bool>& StopSignals::flag() { return g_stop; }

void StopSignals::end_by_signal() {
  const int signal_number = g_stop_signal;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  std::raise(signal_number);
  std::_Exit(128 + signal_number);
}

}  // namespace render
