// Running a piece of a test in a child process of its own, so that whatever
// it changes for itself (its user, its resource limits, its environment, the
// signals it ignores) cannot reach the test or the tests after it.
#ifndef TESSARIN_TESTS_SUPPORT_CHILD_PROCESS_H_
#define TESSARIN_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <exception>
#include <functional>
#include <string>

#include "outcome.h"

namespace tessarin::testing {

// Exit statuses the child gives of its own accord, beside `body`'s.
inline constexpr int kChildNotUnprivileged = 100;  // BecomeUnprivileged failed
inline constexpr int kChildReportLost = 101;       // out and err could not be sent
inline constexpr int kChildThrew = 102;            // `body` threw; err holds what()
// A child ended by a signal gives this plus the signal's number.
inline constexpr int kChildSignalled = 200;

// Runs `body` in a forked child and returns its Outcome: the status it
// returned (see the statuses above for the others) and its out and err texts.
// `body` reports through what it returns, never through test assertions,
// which the child could not pass on.
inline Outcome RunInChild(const std::function<Outcome()>& body) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  const pid_t child = ::fork();
  if (child == -1) {
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    return {};
  }
  if (child == 0) {
    ::close(pipe_ends[0]);
    // The report goes out through a descriptor far above those a test's
    // `body` may redirect (1, 2, 5, ...), which could otherwise replace it.
    const int report_end = ::fcntl(pipe_ends[1], F_DUPFD_CLOEXEC, 200);
    if (report_end >= 0) {
      ::close(pipe_ends[1]);
      pipe_ends[1] = report_end;
    }
    Outcome outcome;
    // Nothing may leave the child but through _exit: an exception let out
    // would go on to run the rest of the test program a second time.
    try {
      outcome = body();
    } catch (const std::exception& error) {
      outcome = {kChildThrew, "", error.what()};
    } catch (...) {
      outcome = {kChildThrew, "", "an exception that is no std::exception"};
    }
    const std::string report = outcome.out + '\0' + outcome.err;
    std::size_t sent = 0;
    for (ssize_t wrote; sent < report.size() &&
                        (wrote = ::write(pipe_ends[1], report.data() + sent,
                                         report.size() - sent)) > 0;) {
      sent += static_cast<std::size_t>(wrote);
    }
    ::_exit(sent == report.size() ? outcome.status : kChildReportLost);
  }
  ::close(pipe_ends[1]);
  std::string report;
  char chunk[4096];
  for (ssize_t got; (got = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0;) {
    report.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  int wait_status = 0;
  ::waitpid(child, &wait_status, 0);
  Outcome outcome;
  outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                          : kChildSignalled + WTERMSIG(wait_status);
  const std::size_t split = report.find('\0');
  outcome.out = report.substr(0, split);
  if (split != std::string::npos) outcome.err = report.substr(split + 1);
  return outcome;
}

// In a child: gives up root for the user nobody, so that file permissions
// apply to it; does nothing for any other user.
inline void BecomeUnprivileged() {
  constexpr uid_t kNobody = 65534;
  if (::geteuid() != 0) return;
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
    ::_exit(kChildNotUnprivileged);
  }
}

// In a child: lets no file grow beyond `bytes`, a write past it failing with
// EFBIG instead of killing the process, as the programs themselves arrange.
inline void LimitFileSize(rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// In a child: lets the address space grow no larger than `bytes`, so that a
// large enough allocation fails.
inline void LimitAddressSpace(rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_AS, &limit);
}

}  // namespace tessarin::testing

#endif  // TESSARIN_TESTS_SUPPORT_CHILD_PROCESS_H_
