// txtsite_spawn: runs one command and prints what it cost.
//
//   txtsite_spawn PROGRAM [ARG...]
//
// The command runs with standard input and output on /dev/null (standard error is
// kept); when it has ended, one line goes to standard output:
//   wall_ns=N user_us=N sys_us=N maxrss_kb=N minflt=N majflt=N nvcsw=N nivcsw=N status=N
// Linux carries the launcher's own peak resident size into the child's maxrss
// across exec, so this launcher is linked statically and kept small: a launcher
// such as a script interpreter would otherwise set the child's figure itself.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

namespace {

long long Micros(const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; }

long long Nanos(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: txtsite_spawn PROGRAM [ARG...]\n");
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  timespec start;
  timespec end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child;
  int failed = posix_spawn(&child, argv[1], &actions, nullptr, argv + 1, environ);
  if (failed != 0) {
    std::fprintf(stderr, "txtsite_spawn: cannot start %s\n", argv[1]);
    return 2;
  }
  int status = 0;
  rusage usage;
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("txtsite_spawn: wait4");
    return 2;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf(
      "wall_ns=%lld user_us=%lld sys_us=%lld maxrss_kb=%ld minflt=%ld majflt=%ld nvcsw=%ld nivcsw=%ld "
      "status=%d\n",
      Nanos(end) - Nanos(start), Micros(usage.ru_utime), Micros(usage.ru_stime), usage.ru_maxrss,
      usage.ru_minflt, usage.ru_majflt, usage.ru_nvcsw, usage.ru_nivcsw, code);
  return 0;
}
