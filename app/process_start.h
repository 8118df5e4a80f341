// What the programs set up before anything else, so that how they were started cannot
// make them lose or corrupt a file.
#pragma once

namespace app {

// Opens /dev/null on each of standard input, output and error that was closed, so that
// no file the program opens later takes descriptor 0, 1 or 2 and receives its messages;
// and ignores SIGXFSZ, so that a write beyond the file size limit (ulimit -f) fails
// with EFBIG and is reported like any failed write instead of ending the process.
// False when /dev/null cannot be opened.
bool prepare_process();

}  // namespace app
