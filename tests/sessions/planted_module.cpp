// A module as a stranger could plant it beside the program: its constructor leaves a
// mark (the file named by BIOMORPH_PLANTED_MARK), so a test can tell whether it was ever
// loaded, since a constructor runs before any check the program makes after dlopen.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void leave_mark() {
  const char* mark = std::getenv("BIOMORPH_PLANTED_MARK");
  if (mark == nullptr) return;
  const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

}  // namespace
