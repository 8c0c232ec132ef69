/*
 * Describes standard error for progress display, enabled on a terminal; the default width stays
 * when the terminal's cannot be read or is 0.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "progress_bar.h"

namespace tessarin::cmdline {

ProgressSettings ProgressOnStandardError() {
  ProgressSettings progress;
  progress.enabled = isatty(STDERR_FILENO) == 1;
  winsize size{};
  if (progress.enabled && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    progress.columns = size.ws_col;
  }
  return progress;
}

}  // namespace tessarin::cmdline
