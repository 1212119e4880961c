// Runs Wine the way every Windows test needs it: in the tests' private prefix,
// quiet, without root's power to write files that nobody may write, and done
// when the program is done.
//
// Wine keeps the read-only mark in the file's write permission bits, and its
// server opens the files for the programs it runs. Started by root, the server
// would open a read-only file for writing, which Windows refuses to every user.
// Dropping CAP_DAC_OVERRIDE from the bounding set before Wine starts takes it
// from Wine, and from the server Wine starts, for good.
//
// Wine also starts helper processes that inherit the program's output and keep
// it open for seconds after the program has ended, so a caller waiting for the
// end of the output would wait for them. The output is therefore passed on
// through pipes of our own, and only until the program has ended.
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void WriteAll(int fd, const char* bytes, ssize_t count) {
  while (count > 0) {
    ssize_t put = write(fd, bytes, static_cast<std::size_t>(count));
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      return;  // our own reader is gone; nothing left to tell
    }
    bytes += put;
    count -= put;
  }
}

// Passes on what the pipe holds now; false once its writers are all gone.
bool Forward(int from, int to) {
  char buffer[4096];
  for (;;) {
    ssize_t got = read(from, buffer, sizeof(buffer));
    if (got > 0) {
      WriteAll(to, buffer, got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Fails for anyone but root, who is the only one that needs it.
  prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
  setenv("WINEPREFIX", TXTSITE_WINE_PREFIX, 1);
  setenv("WINEDEBUG", "-all", 1);
  // No prompts to install the .NET and HTML engines into a new prefix.
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  std::signal(SIGPIPE, SIG_IGN);

  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) {
    std::perror("pipe");
    return 127;
  }
  pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 127;
  }
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    std::vector<char*> command{const_cast<char*>(TXTSITE_WINE)};
    command.insert(command.end(), argv + 1, argv + argc);
    command.push_back(nullptr);
    execv(TXTSITE_WINE, command.data());
    std::perror(TXTSITE_WINE);
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
  fcntl(err[0], F_SETFL, fcntl(err[0], F_GETFL) | O_NONBLOCK);

  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int status = 0;
  for (;;) {
    // A short wait, since the end of the program shows only in waitpid.
    poll(fds, 2, 20);
    pid_t waited = waitpid(child, &status, WNOHANG);
    bool ended = waited == child || (waited < 0 && errno != EINTR);
    // What the program wrote before it ended is in the pipes by now.
    for (pollfd& fd : fds) {
      if (fd.fd >= 0 && !Forward(fd.fd, &fd == &fds[0] ? 1 : 2)) {
        close(fd.fd);
        fd.fd = -1;
      }
    }
    if (ended) {
      break;
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
