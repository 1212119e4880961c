// Runs a command and writes the peak resident set size of its process, in
// bytes, to a report file; exits with the command's status (128 + signal when
// it was killed). A child forked straight from a test binary would start its
// peak at the test's own size, so the test starts this small program instead.
// Usage: peak_rss REPORT COMMAND [ARG...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: peak_rss REPORT COMMAND [ARG...]\n", stderr);
    return 125;
  }
  pid_t child = fork();
  if (child < 0) {
    std::perror("peak_rss: fork");
    return 125;
  }
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("peak_rss: wait4");
      return 125;
    }
  }
#ifdef __APPLE__
  long long bytes = usage.ru_maxrss;  // bytes there
#else
  long long bytes = static_cast<long long>(usage.ru_maxrss) * 1024;  // KiB elsewhere
#endif
  std::FILE* report = std::fopen(argv[1], "w");
  if (report == nullptr || std::fprintf(report, "%lld\n", bytes) < 0 || std::fclose(report) != 0) {
    std::perror("peak_rss: report");
    return 125;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
