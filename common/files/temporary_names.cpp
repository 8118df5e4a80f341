#include "files/temporary_names.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace files {
namespace {

constexpr int kPlaces = 16;  // far more files than the program ever writes at once

// A place is free, being filled, or holds a name that a handler may remove.
enum : int { kFree, kFilling, kHeld };

struct Place {
  std::atomic<int> state{kFree};
  char name[PATH_MAX]{};
};
// Constant-initialised, so that no code runs at start-up over its 64 KB (which would
// touch every page of it).
constinit Place g_places[kPlaces];
static_assert(std::atomic<int>::is_always_lock_free);

sigset_t ending_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndingSignals) sigaddset(&set, s);
  return set;
}

extern "C" void remove_and_end(int signal_number) {
  remove_temporaries_now();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
}

}  // namespace

EndingSignalsBlocked::EndingSignalsBlocked() {
  const sigset_t set = ending_set();
  ::pthread_sigmask(SIG_BLOCK, &set, &m_previous);
}

EndingSignalsBlocked::~EndingSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

int remember_temporary(const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kPlaces; ++i) {
    int expected = kFree;
    if (!g_places[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(g_places[i].name, name.c_str(), name.size() + 1);
    g_places[i].state.store(kHeld);
    return i;
  }
  return -1;
}

char* temporary_name(int place) { return g_places[place].name; }

void forget_temporary(int place) {
  if (place >= 0 && place < kPlaces) g_places[place].state.store(kFree);
}

void remove_temporaries_now() {
  for (Place& place : g_places) {
    if (place.state.load() == kHeld) ::unlink(place.name);
  }
}

void remove_temporaries_on_ending_signals() {
  for (int s : kEndingSignals) {
    struct sigaction previous {};
    if (::sigaction(s, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = remove_and_end;
    sigemptyset(&action.sa_mask);
    ::sigaction(s, &action, nullptr);
  }
}

}  // namespace files
