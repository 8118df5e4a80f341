// The temporary files of this process that are still unfinished, kept where a signal
// handler can read them, so that every signal that ends the process removes them
// first: no hidden half-written file stays behind, whatever ends the program (short of
// SIGKILL, whose leftovers the next write of the same file removes).
#pragma once

#include <csignal>
#include <string>

namespace files {

// The signals whose default action ends the process and that a user or the system
// sends to end it (not the crashes).
inline constexpr int kEndingSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                         SIGALRM, SIGVTALRM, SIGPROF, SIGPIPE, SIGXCPU};

// Blocks the ending signals while it lives, so that a file and its entry in the list
// are made, or moved and taken off it, as one step.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked();
  ~EndingSignalsBlocked();
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t m_previous;
};

// Puts `name` on the list; returns its place, or -1 when the list is full or the name
// too long (the file is then not removed by a signal).
int remember_temporary(const std::string& name);
// The name kept at `place`, which may be changed in place (mkstemp's pattern filled in)
// while a handler may read it: a name of this process's own temporary files at worst.
char* temporary_name(int place);
void forget_temporary(int place);

// Removes every file on the list. Async-signal-safe: unlink() only.
void remove_temporaries_now();

// Installs, for each ending signal whose action is the default, a handler that removes
// the temporary files and then ends the process by that signal. Signals ignored by
// whoever started the program stay ignored.
void remove_temporaries_on_ending_signals();

}  // namespace files
