#include "run/posix_controlling_terminal.h"

#include <fcntl.h>
#include <unistd.h>

std::FILE* takeControllingTerminal() {
  // The keys come from standard input: a game fed from a file or a pipe has no player.
  if (isatty(STDIN_FILENO) != 1) return nullptr;
  if (isatty(STDOUT_FILENO) == 1) return stdout;
  const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return nullptr;
  const int scores = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  std::FILE* scoreStream = scores >= 0 ? fdopen(scores, "w") : nullptr;
  if (scoreStream == nullptr || dup2(terminal, STDOUT_FILENO) < 0) {
    if (scoreStream != nullptr)
      std::fclose(scoreStream);
    else if (scores >= 0)
      close(scores);
    close(terminal);
    return nullptr;
  }
  close(terminal);
  return scoreStream;
}
