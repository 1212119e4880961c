// Running the built program as a child process and reading what it left.
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace txtsite::test {

// Builds the words that start every run: the wrapper's words first, then the program. The wrapper
// is split at whitespace with no regard for quotes, so "tool -q" gives two words. A variable that
// is set but empty counts as unset.
std::vector<std::string> ProgramCommand() {
  std::vector<std::string> command;
  if (const char* wrapper = std::getenv("TXTSITE_WRAPPER"); wrapper != nullptr && *wrapper != '\0') {
    std::istringstream words(wrapper);
    for (std::string word; words >> word;) {
      command.push_back(word);
    }
  }
  const char* program = std::getenv("TXTSITE_PROGRAM");
  if (program == nullptr || *program == '\0') {
    program = TXTSITE_DEFAULT_PROGRAM;  // the program this build made
  }
  command.push_back(program);
  return command;
}

namespace {

// Runs command + args; standard output is a pipe, or with terminal the slave of
// a fresh pseudo-terminal in raw mode (so the bytes arrive as written, no CR
// added before an LF), whose master is read as the pipe would be.
ProgramResult Run(const std::vector<std::string>& args, const fs::path& cwd,
                  const std::function<void()>& inChild, bool terminal) {
  std::vector<std::string> command = ProgramCommand();
  command.insert(command.end(), args.begin(), args.end());
  int outPipe[2];
  int errPipe[2];
  if (terminal) {
    // In terminal mode the master takes the read end's place and the slave the write end's, so the
    // code after this need not know which kind it has. O_NOCTTY keeps the terminal from becoming
    // the test process's controlling terminal.
    outPipe[0] = posix_openpt(O_RDWR | O_NOCTTY);
    const char* slave = outPipe[0] < 0 || grantpt(outPipe[0]) != 0 || unlockpt(outPipe[0]) != 0
                            ? nullptr
                            : ptsname(outPipe[0]);
    outPipe[1] = slave != nullptr ? open(slave, O_RDWR | O_NOCTTY) : -1;
    termios mode;
    if (outPipe[1] < 0 || tcgetattr(outPipe[1], &mode) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    cfmakeraw(&mode);
    tcsetattr(outPipe[1], TCSANOW, &mode);
  } else if (pipe(outPipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (pipe(errPipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_t child = fork();
  if (child == 0) {
    // With /dev/null as standard input, a program that reads it meets end of file at once instead
    // of waiting on the tester's terminal.
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(devNull);
    close(outPipe[0]);
    close(errPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    if (chdir(cwd.c_str()) != 0) {
      // _exit skips the exit handlers and the stdio buffers copied from the test process by fork,
      // which would otherwise run or be flushed a second time.
      _exit(126);
    }
    // The hook runs after the redirection and the chdir, so what it prints is captured and getcwd
    // gives cwd, which KeepWritesBelow relies on.
    if (inChild) {
      inChild();
    }
    // execvp wants a null-terminated array of mutable pointers. They point into the strings of
    // command, which must stay unchanged until the call.
    std::vector<char*> argv;
    for (std::string& word : command) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // The parent must drop its own write ends, or the reads below would never see the end of the
  // output.
  close(outPipe[1]);
  close(errPipe[1]);
  ProgramResult result{"", "", -1};
  // Both streams are watched together, because a child blocked on a full error pipe would never
  // finish the output the parent was waiting for.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        char buffer[4096];
        // A terminal's master ends with EIO once the last slave is closed.
        ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
        if (got <= 0) {
          close(fds[i].fd);
          // poll passes over negative descriptors, so a finished stream keeps its slot and i still
          // tells output from errors.
          fds[i].fd = -1;
          --open;
        } else {
          (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
        }
      }
    }
  }
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  // An exit with 3 gives 3. Death by signal 11 gives 139, the number a shell would show.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}

}  // namespace

// Moves the calling process into its own user and mount namespaces, so it belongs in a forked
// child. The ids are read before unshare because afterwards they show as unmapped.
bool EnterPrivateMounts() {
  uid_t uid = geteuid();
  gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    return false;
  }
  auto put = [](const char* file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    return static_cast<bool>(out.flush());
  };
  // The kernel refuses an unprivileged write to gid_map until setgroups has been denied.
  put("/proc/self/setgroups", "deny");
  // For user 1000 the line is "0 1000 1": root inside stands for that one user outside. Making the
  // mounts private keeps later mount changes from spreading back to the host.
  return put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") &&
         put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n") &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Binding folder onto itself makes it a mount of its own, so the remount below, which is not
// recursive, turns the root mount read-only and leaves folder writable. If the setup up to that
// bind fails, the process carries on without the restriction.
void KeepWritesBelow(const fs::path& folder) {
  char here[4096];
  if (getcwd(here, sizeof(here)) == nullptr || !EnterPrivateMounts() ||
      mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
    return;
  }
  mount(nullptr, "/", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr);
  // The old current directory still lies on the root mount, now read-only.
  if (chdir(here) != 0) {
    _exit(126);
  }
}

ProgramResult RunProgram(const std::vector<std::string>& args, const fs::path& cwd,
                         const std::function<void()>& inChild) {
  return Run(args, cwd, inChild, false);
}

ProgramResult RunProgramOnTerminal(const std::vector<std::string>& args, const fs::path& cwd,
                                   const std::function<void()>& inChild) {
  return Run(args, cwd, inChild, true);
}

// mkdtemp writes the chosen name over the six X characters, so pattern holds the real path
// afterwards. The folder stays until the caller removes it.
fs::path MakeTempDir(const std::string& label) {
  std::string pattern = (fs::temp_directory_path() / ("txtsite-" + label + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  return fs::path(pattern);
}

void RemoveTree(const fs::path& dir) {
  std::error_code ignored;
  // Read-only entries left by a case must not keep the tree from going.
  for (auto it = fs::recursive_directory_iterator(dir, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    // Setting permissions follows links and would change a target outside the tree. A folder is
    // visited before the iterator descends into it, so its rights are restored in time.
    if (!it->is_symlink()) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(dir, ignored);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Maps each relative path, with forward slashes, to the file's bytes or to a marker for folders
// and links. A folder holding just .gitkeep yields only its own entry.
std::map<std::string, std::string> SnapshotTree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string relative = it->path().lexically_relative(root).generic_string();
    if (it->path().filename() == ".gitkeep") {
      continue;
    }
    // Links are tested first because is_directory follows them and would record a link to a folder
    // as a folder.
    if (it->is_symlink()) {
      tree[relative] = "<link>" + fs::read_symlink(it->path()).string();
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      tree[relative] = "<dir>";
    } else {
      tree[relative] = ReadFileBytes(it->path());
    }
  }
  return tree;
}

// The first pass finds missing and changed entries, the second extra ones. The failures are
// non-fatal, so one run reports every difference.
void ExpectSameTree(const std::map<std::string, std::string>& want,
                    const std::map<std::string, std::string>& got) {
  for (const auto& [path, bytes] : want) {
    auto found = got.find(path);
    if (found == got.end()) {
      ADD_FAILURE() << "missing after the run: " << path;
    } else {
      EXPECT_EQ(Printable(bytes), Printable(found->second)) << "content of " << path;
    }
  }
  for (const auto& [path, bytes] : got) {
    if (want.find(path) == want.end()) {
      ADD_FAILURE() << "not expected after the run: " << path << " = " << Printable(bytes.substr(0, 200));
    }
  }
}

// Folders come before their contents, so each target's parent already exists. copy_file throws
// when the target file is already there, so to should start out empty.
void CopyTree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
    fs::path target = to / it->path().lexically_relative(from);
    if (it->path().filename() == ".gitkeep") {
      continue;
    }
    if (it->is_symlink()) {
      fs::create_symlink(fs::read_symlink(it->path()), target);
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      fs::create_directories(target);
    } else {
      fs::copy_file(it->path(), target);
    }
  }
}

// A line feed shows as \n followed by a real line break, so a failed comparison still reads line
// by line.
std::string Printable(const std::string& bytes) {
  std::string shown;
  // The bytes must be unsigned: as a negative char, 0xE9 would be printed as FFFFFFE9 instead of
  // \xE9.
  for (unsigned char c : bytes) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\x%02X", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

}  // namespace txtsite::test
