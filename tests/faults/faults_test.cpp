// Real faults met by the built program: a full disk, a console nobody reads or
// that would block, folders that are missing, empty, unlistable or cannot be
// made, a current directory that is gone, files that are read-only or held by
// another process, entries that are no plain files or that were swapped after
// the listing, links and second names that lead elsewhere, the picture folder's
// spellings, two pictures onto one name, and names and paths at the 255-byte limit.
//
// The table runs the POSIX build. The rows on links, hard links, swapped entries,
// the folder spellings and names that differ only in case cannot arise on Windows
// (no links are made there, and names ignore case); the others hold on both.
//
// Each row builds a small tree in a fresh work folder and states the exact
// console bytes, the exit status and every entry that the run adds or changes.
// Everything else in the work folder, the sources above all, must be byte for
// byte what it was before the run, so a stray write anywhere shows; a file that
// a link leads to lies in the work folder too.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/expected_text.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace txtsite::test;

namespace {

// ---- Trees ------------------------------------------------------------------

// Every entry below a folder by its relative path: a file's bytes (marked when
// nobody may write it), or a tag for a folder, a link, a FIFO or a socket.
using Tree = std::map<std::string, std::string>;

const std::string Dir = "<dir>";
std::string Link(const std::string& target) { return "<link>" + target; }
std::string ReadOnly(const std::string& bytes) { return "<read-only>" + bytes; }

Tree Snapshot(const fs::path& root) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    // Lexical, so that a link is listed under its own name, not its target's.
    std::string relative = it->path().lexically_relative(root).generic_string();
    fs::file_status status = it->symlink_status();
    switch (status.type()) {
      case fs::file_type::symlink: tree[relative] = Link(fs::read_symlink(it->path()).string()); break;
      case fs::file_type::directory: tree[relative] = Dir; break;
      case fs::file_type::fifo:
        tree[relative] = "<fifo>";  // never read here: that would hang
        break;
      case fs::file_type::socket: tree[relative] = "<socket>"; break;
      case fs::file_type::regular: {
        bool writable = (status.permissions() & (fs::perms::owner_write | fs::perms::group_write |
                                                 fs::perms::others_write)) != fs::perms::none;
        std::string bytes = ReadFileBytes(it->path());
        tree[relative] = writable ? bytes : ReadOnly(bytes);
        break;
      }
      default: tree[relative] = "<other>"; break;
    }
  }
  return tree;
}

Tree Merge(Tree base, const Tree& more) {
  for (const auto& [path, entry] : more) {
    base[path] = entry;
  }
  return base;
}

// ---- Pages and console lines, composed from the page rules ---------------------

std::string Line(const std::string& text) { return text + "\r\n"; }

// What a page written line by line has passed to its file when the run stops:
// its 256-byte buffer goes out only when one more byte finds it full.
std::string WrittenOut(const std::string& held) {
  return held.empty() ? held : held.substr(0, 256 * ((held.size() - 1) / 256));
}

const std::string WriteFailed = Line("Chyba pri zapisu HTML souboru!");

// The output folder once the set-up has made OBRAZKY and its two other spellings.
Tree PreparedOutput() {
  return {
      {"out", Dir}, {"out/OBRAZKY", Dir}, {"out/obrazky", Link("OBRAZKY")}, {"out/Obrazky", Link("OBRAZKY")}};
}

// ---- Building the trees -------------------------------------------------------

// Binary content with every byte value, CR, LF and 26 among them.
std::string Bytes(std::size_t count, unsigned seed) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  }
  return bytes;
}

void Put(const fs::path& file, const std::string& bytes) { WriteFileBytes(file, bytes); }

void PutReadOnly(const fs::path& file, const std::string& bytes) {
  WriteFileBytes(file, bytes);
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Takes the exclusive lock that the program's own opens ask for; held until closed.
int Hold(const fs::path& file) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    throw std::runtime_error("cannot hold " + file.string());
  }
  return fd;
}

void MakeFifo(const fs::path& file) {
  if (mkfifo(file.c_str(), 0644) != 0) {
    throw std::runtime_error("mkfifo failed: " + file.string());
  }
}

void MakeSocket(const fs::path& file) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (file.string().size() >= sizeof(address.sun_path)) {
    throw std::runtime_error("socket path too long: " + file.string());
  }
  std::strcpy(address.sun_path, file.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    throw std::runtime_error("bind failed: " + file.string());
  }
  close(fd);
}

// ---- What runs in the child before exec -------------------------------------------

std::function<void()> FileSizeLimit(rlim_t bytes) {
  return [bytes] {
    rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
}

// Only the standard descriptors stay open, and files beyond `count` cannot be opened.
std::function<void()> OpenFileLimit(rlim_t count) {
  return [count] {
    for (int fd = 3; fd < 1024; ++fd) {
      close(fd);
    }
    rlimit limit{count, count};
    setrlimit(RLIMIT_NOFILE, &limit);
    // A sanitized build's leak check needs a descriptor of its own at exit.
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string more = options != nullptr && *options != '\0' ? std::string(options) + ":" : std::string();
    setenv("ASAN_OPTIONS", (more + "detect_leaks=0").c_str(), 1);
  };
}

void CloseStandardOutput() { close(1); }

// Standard output becomes a pipe whose only reader is already gone.
void ReaderGone() {
  int ends[2];
  if (pipe(ends) == 0) {
    dup2(ends[1], 1);
    close(ends[0]);
    close(ends[1]);
  }
}

// Standard output becomes a pipe that is full and non-blocking, as a parent that
// shares a non-blocking descriptor hands it over; its reader starts late, drops
// the filler and passes the rest on, so the program must wait instead of failing.
void NonBlockingFullOutput() {
  int ends[2];
  if (pipe(ends) != 0) {
    _exit(125);
  }
  fcntl(ends[1], F_SETPIPE_SZ, 4096);
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  std::string filler(4096, 'f');
  std::size_t queued = 0;
  for (ssize_t put; (put = write(ends[1], filler.data(), filler.size())) > 0;) {
    queued += static_cast<std::size_t>(put);
  }
  if (fork() == 0) {
    close(ends[1]);
    usleep(300000);
    char buffer[4096];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof(buffer))) > 0;) {
      std::size_t skip = std::min(queued, static_cast<std::size_t>(got));
      queued -= skip;
      if (write(1, buffer + skip, static_cast<std::size_t>(got) - skip) < 0) {
        _exit(1);
      }
    }
    _exit(0);
  }
  dup2(ends[1], 1);
  close(ends[0]);
  close(ends[1]);
}

// Whether a private mount namespace can be had here: tried in a child.
bool PrivateMountsAvailable() {
  pid_t child = fork();
  if (child == 0) {
    _exit(EnterPrivateMounts() && mount("none", "/dev", "tmpfs", 0, nullptr) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A bare container: no /dev/null to fill a closed standard output with.
void ClosedStandardOutputWithoutDevNull() {
  if (!EnterPrivateMounts() || mount("none", "/dev", "tmpfs", 0, nullptr) != 0) {
    _exit(125);
  }
  close(1);
}

// For the rows whose fault would make the program write at the root of the file
// system: in a namespace of its own the child sees the root mount read-only, so a
// regression fails its writes instead of filling the machine's root. Unlike
// KeepWritesBelow, nothing stays writable: these rows must write nothing, and some
// run outside the work folder. Where no namespace can be had the row still runs,
// unguarded.
void RootReadOnly() {
  if (!EnterPrivateMounts()) {
    return;
  }
  mount(nullptr, "/", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr);
}

// Whether the program can be run as another user than root (who may list any folder).
bool RunsAsRoot() { return geteuid() == 0; }

void BecomeNobody() {
  if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
    _exit(125);
  }
}

// Whether the process pid sleeps in a write to a full pipe; where the kernel does
// not say, whether it sleeps at all.
bool SleepsInPipeWrite(pid_t pid) {
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string where;
  std::getline(wchan, where);
  if (!where.empty() && where != "0") {
    return where.find("pipe_write") != std::string::npos;
  }
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::size_t close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'S';
}

// Standard output becomes a one-page pipe with room for the banner and no more, so
// that the program stops in the first article's console line: after the listing,
// before the article is opened. Then swap() runs, and the output goes on as usual.
std::function<void()> AfterTheListing(std::function<void()> swap) {
  return [swap] {
    int ends[2];
    if (pipe(ends) != 0 || fcntl(ends[1], F_SETPIPE_SZ, 4096) != 4096) {
      _exit(125);
    }
    const std::size_t banner = 46;  // CR LF, the banner line, CR LF
    std::string filler(4096 - banner, 'f');
    if (write(ends[1], filler.data(), filler.size()) != static_cast<ssize_t>(filler.size())) {
      _exit(125);
    }
    pid_t program = getpid();
    if (fork() == 0) {
      close(ends[1]);
      int queued = 0;
      // Bounded, so that a program that never gets there fails the row, not the suite.
      for (int wait = 0; wait < 10000 && ioctl(ends[0], FIONREAD, &queued) == 0 && queued < 4096; ++wait) {
        usleep(1000);
      }
      for (int wait = 0; wait < 10000 && !SleepsInPipeWrite(program); ++wait) {
        usleep(1000);
      }
      usleep(20000);
      swap();
      char buffer[4096];
      std::size_t skip = filler.size();
      for (ssize_t got; (got = read(ends[0], buffer, sizeof(buffer))) > 0;) {
        std::size_t drop = std::min(skip, static_cast<std::size_t>(got));
        skip -= drop;
        if (write(1, buffer + drop, static_cast<std::size_t>(got) - drop) < 0) {
          _exit(1);
        }
      }
      _exit(0);
    }
    dup2(ends[1], 1);
    close(ends[0]);
    close(ends[1]);
  };
}

// Puts a symbolic link to target at file in one step, as an attacker would.
void SwapForLink(const fs::path& file, const std::string& target) {
  fs::path temporary = file.parent_path() / ".swap";
  fs::create_symlink(target, temporary);
  fs::rename(temporary, file);
}

// ---- The rows -------------------------------------------------------------------

struct Trial {
  std::vector<std::string> args;
  fs::path cwd;                   // where the program runs; the work folder when empty
  std::function<void()> inChild;  // a limit or a changed descriptor
  std::string console;            // every byte of standard output
  int status = 1;
  Tree changes;           // every entry the run adds or changes
  std::vector<int> held;  // locks the test holds during the run
  std::string skip;       // why this machine cannot run the row; empty: it can
};

struct Row {
  std::string name;
  std::function<Trial(const fs::path& work)> setup;
};

Trial RunIn(std::vector<std::string> args, fs::path cwd = {}) {
  Trial run;
  run.args = std::move(args);
  run.cwd = std::move(cwd);
  return run;
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const std::string Ahoj = "Ahoj";  // an article with no title block: its title is its name

std::vector<Row> Rows() {
  return {
      // ---- A full disk: the file-size limit stands in for it.
      {"page_write_out_reaches_size_limit",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Put(work / "src/b.txt", std::string(2000, 'x'));
         Trial run = RunIn({"src", "out"});
         run.inChild = FileSizeLimit(1000);
         run.console = Banner + Processing("a.txt") + Processing("b.txt") + WriteFailed;
         run.changes = Merge(
             PreparedOutput(),
             {{"out/index.htm", WrittenOut(IndexHead() + IndexLine("a.htm", "a") + IndexLine("b.htm", "b"))},
              {"out/a.htm", OneParagraphPage("a", Ahoj)},
              {"out/b.htm", OneParagraphPage("b", std::string(2000, 'x')).substr(0, 1000)}});
         return run;
       }},
      {"first_write_out_reaches_size_limit",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Trial run = RunIn({"src", "out"});
         run.inChild = FileSizeLimit(100);
         run.console = Banner + WriteFailed;
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", IndexHead().substr(0, 100)}});
         return run;
       }},
      {"close_write_out_reaches_size_limit",
       [](const fs::path& work) {
         fs::create_directories(work / "src");
         Trial run = RunIn({"src", "out"});
         // The index's last piece goes out only when it is closed.
         run.inChild = FileSizeLimit(300);
         run.console = Banner + Line("Soubor nelze zavrit!");
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", IndexWith("").substr(0, 300)}});
         return run;
       }},
      {"picture_copy_reaches_size_limit",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Put(work / "src/a.png", Bytes(100, 1));
         Put(work / "src/pic.jpg", Bytes(5000, 2));
         Trial run = RunIn({"src", "out"});
         run.inChild = FileSizeLimit(3000);
         run.console = Banner + Processing("a.txt") + Line("Chyba pri kopirovani souboru SRC\\PIC.JPG");
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", IndexWith(IndexLine("a.htm", "a"))},
                                                {"out/a.htm", OneParagraphPage("a", Ahoj)},
                                                {"out/OBRAZKY/A.PNG", Bytes(100, 1)},
                                                {"out/OBRAZKY/PIC.JPG", Bytes(5000, 2).substr(0, 3000)}});
         return run;
       }},

      {"open_file_limit_reached",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Trial run = RunIn({"src", "out"});
         // Room for the index and the article, none for the article's page.
         run.inChild = OpenFileLimit(5);
         run.console = Banner + Processing("a.txt") + Line("Nelze zalozit soubor out\\a.htm");
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", WrittenOut(IndexHead())}});
         return run;
       }},

      // ---- Nobody reads the console. The banner's failure stays pending and
      // is swallowed by the quiet making of the output folder, so that folder
      // is never made; with one argument the source check takes it instead.
      {"closed_stdout_output_folder_missing",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Trial run = RunIn({"src", "out"});
         run.inChild = CloseStandardOutput;
         return run;
       }},
      {"closed_stdout_output_folder_present",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         fs::create_directories(work / "out");
         Trial run = RunIn({"src", "out"});
         run.inChild = CloseStandardOutput;
         // The first article's line fails again and its open takes that error.
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", WrittenOut(IndexHead())}});
         return run;
       }},
      {"closed_stdout_one_argument",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Trial run = RunIn({"src"});
         run.inChild = CloseStandardOutput;
         return run;
       }},
      {"closed_stdout_nothing_to_announce",
       [](const fs::path& work) {
         Put(work / "src/pic.jpg", Bytes(10, 3));
         fs::create_directories(work / "out");
         Trial run = RunIn({"src", "out"});
         run.inChild = CloseStandardOutput;
         // No checked operation follows the closing lines, so the run ends well.
         run.status = 0;
         run.changes = Merge(PreparedOutput(),
                             {{"out/index.htm", IndexWith("")}, {"out/OBRAZKY/PIC.JPG", Bytes(10, 3)}});
         return run;
       }},
      {"reader_gone_output_folder_present",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         fs::create_directories(work / "out");
         Trial run = RunIn({"src", "out"});
         run.inChild = ReaderGone;
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", WrittenOut(IndexHead())}});
         return run;
       }},

      // ---- The source folder cannot be entered.
      {"source_missing",
       [](const fs::path&) {
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Line("Zadana cesta (src) neexistuje!");
         run.changes = {{"out", Dir}};
         return run;
       }},
      {"source_through_a_file",
       [](const fs::path& work) {
         Put(work / "notes", "plain");
         Trial run = RunIn({"notes\\sub", "out"});
         run.console = Banner + Line("Zadana cesta (notes\\sub) neexistuje!");
         run.changes = {{"out", Dir}};
         return run;
       }},
      {"source_is_a_file",
       [](const fs::path& work) {
         Put(work / "notes", "plain");
         Trial run = RunIn({"notes", "out"});
         run.console = Banner + Line("Zadana cesta (notes) neexistuje!");
         run.changes = {{"out", Dir}};
         return run;
       }},

      // ---- The output folder cannot be made: only the index page tells.
      {"output_parent_missing",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Trial run = RunIn({"src", "none\\out"});
         run.console = Banner + Line("Nelze zalozit soubor none\\out\\index.htm");
         return run;
       }},
      {"output_through_a_file",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Put(work / "notes", "plain");
         Trial run = RunIn({"src", "notes\\out"});
         run.console = Banner + Line("Nelze zalozit soubor notes\\out\\index.htm");
         return run;
       }},
      {"output_is_a_file",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Put(work / "out", "plain");
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Line("Nelze zalozit soubor out\\index.htm");
         return run;
       }},

      // ---- Read-only files: refused to every open that asks to write, root too.
      {"read_only_page",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         PutReadOnly(work / "out/a.htm", Line("old page"));
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Processing("a.txt") + Line("Nelze zalozit soubor out\\a.htm");
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", WrittenOut(IndexHead())}});
         return run;
       }},
      {"read_only_picture_target",
       [](const fs::path& work) {
         Put(work / "src/pic.jpg", Bytes(10, 4));
         PutReadOnly(work / "out/OBRAZKY/PIC.JPG", "old");
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Line("Nelze zalozit soubor out\\OBRAZKY\\PIC.JPG");
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", IndexWith("")}});
         return run;
       }},
      {"read_only_sources",
       [](const fs::path& work) {
         // The article is only read and converts; the copier asks to write its source.
         PutReadOnly(work / "src/a.txt", Ahoj);
         PutReadOnly(work / "src/pic.jpg", Bytes(10, 5));
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Processing("a.txt") + Line("Nelze otevrit soubor SRC\\PIC.JPG");
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", IndexWith(IndexLine("a.htm", "a"))},
                                                {"out/a.htm", OneParagraphPage("a", Ahoj)}});
         return run;
       }},

      // ---- Files held open by another process.
      {"held_page",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Put(work / "out/a.htm", Line("old page"));
         Trial run = RunIn({"src", "out"});
         run.held = {Hold(work / "out/a.htm")};
         // Refused before anything is emptied: the old page stays whole.
         run.console = Banner + Processing("a.txt") + Line("Nelze zalozit soubor out\\a.htm");
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", WrittenOut(IndexHead())}});
         return run;
       }},
      {"held_article",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Trial run = RunIn({"src", "out"});
         run.held = {Hold(work / "src/a.txt")};
         run.console = Banner + Processing("a.txt") + Line("Soubor src\\a.txt nelze otevrit!");
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", WrittenOut(IndexHead())}});
         return run;
       }},
      {"held_picture",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Put(work / "src/pic.jpg", Bytes(10, 6));
         Trial run = RunIn({"src", "out"});
         run.held = {Hold(work / "src/pic.jpg")};
         run.console = Banner + Processing("a.txt") + Line("Nelze otevrit soubor SRC\\PIC.JPG");
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", IndexWith(IndexLine("a.htm", "a"))},
                                                {"out/a.htm", OneParagraphPage("a", Ahoj)}});
         return run;
       }},

      // ---- Entries that are no plain files are skipped by both walks; a link
      // to a plain file is that file.
      {"special_entries_never_opened",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Put(work / "src/real.jpg", Bytes(300, 7));
         Put(work / "src/sub/c.txt", "Uvnitr");
         MakeFifo(work / "src/pipe.txt");
         MakeFifo(work / "src/pipe.jpg");
         MakeSocket(work / "src/sock.jpg");
         fs::create_symlink("missing.txt", work / "src/gone.txt");
         fs::create_symlink("missing.jpg", work / "src/gone.jpg");
         fs::create_symlink("sub", work / "src/folder.txt");
         fs::create_symlink("sub", work / "src/folder.jpg");
         fs::create_symlink("a.txt", work / "src/link.txt");
         fs::create_symlink("pipe.txt", work / "src/tofifo.txt");
         fs::create_symlink("loop.txt", work / "src/loop.txt");
         fs::create_symlink("real.jpg", work / "src/alias.jpg");
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Processing("a.txt") + Processing("link.txt") + Closing;
         run.status = 0;
         run.changes =
             Merge(PreparedOutput(),
                   {{"out/index.htm", IndexWith(IndexLine("a.htm", "a") + IndexLine("link.htm", "link"))},
                    {"out/a.htm", OneParagraphPage("a", Ahoj)},
                    {"out/link.htm", OneParagraphPage("link", Ahoj)},
                    {"out/OBRAZKY/ALIAS.JPG", Bytes(300, 7)},
                    {"out/OBRAZKY/REAL.JPG", Bytes(300, 7)}});
         return run;
       }},
      {"names_holding_backslash_never_reported",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Put(work / "src/x\\y.txt", "Zlo");
         Put(work / "src/x/y.txt", "Jine");  // where the name would lead
         Put(work / "src/..\\up.jpg", Bytes(10, 8));
         Put(work / "src/back\\slash", Bytes(10, 9));
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Processing("a.txt") + Closing;
         run.status = 0;
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", IndexWith(IndexLine("a.htm", "a"))},
                                                {"out/a.htm", OneParagraphPage("a", Ahoj)}});
         return run;
       }},

      // ---- An empty folder would list and write at the root of the file system.
      {"empty_source_argument",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Trial run = RunIn({""});
         run.inChild = RootReadOnly;
         run.console = Banner + Line("Zadana cesta () neexistuje!");
         return run;
       }},
      {"empty_output_argument",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Trial run = RunIn({"src", ""});
         run.inChild = RootReadOnly;
         run.console = Banner + Line("Zadana cesta () neexistuje!");
         return run;
       }},
      {"empty_source_with_an_output",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Trial run = RunIn({"", "out"});
         run.inChild = RootReadOnly;
         run.console = Banner + Line("Zadana cesta () neexistuje!");  // and out is not made
         return run;
       }},
      {"current_directory_removed",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         // Outside the work folder, which must stay as it was.
         fs::path gone = MakeTempDir("faults-gone");
         Trial run = RunIn({}, gone);
         run.inChild = [gone] { rmdir(gone.c_str()); };
         run.console = Banner + Line("Zadana cesta () neexistuje!");
         return run;
       }},
      {"root_asked_for_is_tested",
       [](const fs::path&) {
         // "\" is the root, asked for: no empty folder, so it is tested and used.
         // Listed as the output it cannot take OBRAZKY or a page here unless root.
         Trial run = RunIn({"\\", "\\nonexistent-folder-of-txtsite\\out"});
         run.console = Banner + Line("Nelze zalozit soubor \\nonexistent-folder-of-txtsite\\out\\index.htm");
         return run;
       }},

      // ---- A folder that cannot be listed (POSIX: as a user other than root).
      {"source_enterable_but_not_listable",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Put(work / "src/pic.jpg", Bytes(10, 13));
         fs::permissions(work, fs::perms::all);
         fs::permissions(work / "src", fs::perms(0311));
         Trial run = RunIn({"src", "out"});
         if (RunsAsRoot()) {
           run.inChild = BecomeNobody;
         }
         run.console = Banner + Line("Zadana cesta (src) neexistuje!");
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", WrittenOut(IndexHead())}});
         return run;
       }},

      // ---- Links and hard links (POSIX): no page is written through one, and
      // no link that leads out of its folder is published.
      {"page_through_link_to_a_source",
       [](const fs::path& work) {
         Put(work / "src/a.txt", "only copy");
         Put(work / "src/b.txt", "B");
         fs::create_symlink("a.txt", work / "src/b.htm");
         Trial run = RunIn({"src"});
         run.console =
             Banner + Processing("a.txt") + Processing("b.txt") + Line("Nelze zalozit soubor src\\b.htm");
         run.changes = {{"src/OBRAZKY", Dir},
                        {"src/obrazky", Link("OBRAZKY")},
                        {"src/Obrazky", Link("OBRAZKY")},
                        {"src/a.htm", OneParagraphPage("a", "only copy")},
                        {"src/index.htm", WrittenOut(IndexHead() + IndexLine("a.htm", "a"))}};
         return run;
       }},
      {"page_over_a_second_name_of_a_source",
       [](const fs::path& work) {
         Put(work / "src/a.txt", "only copy");
         Put(work / "src/b.txt", "B");
         fs::create_hard_link(work / "src/a.txt", work / "src/b.htm");
         Trial run = RunIn({"src"});
         run.console =
             Banner + Processing("a.txt") + Processing("b.txt") + Line("Nelze zalozit soubor src\\b.htm");
         run.changes = {{"src/OBRAZKY", Dir},
                        {"src/obrazky", Link("OBRAZKY")},
                        {"src/Obrazky", Link("OBRAZKY")},
                        {"src/a.htm", OneParagraphPage("a", "only copy")},
                        {"src/index.htm", WrittenOut(IndexHead() + IndexLine("a.htm", "a"))}};
         return run;
       }},
      {"page_through_link_to_a_file_elsewhere",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Put(work / "mine.htm", "the user's own page");
         fs::create_directories(work / "out");
         fs::create_symlink("../mine.htm", work / "out/a.htm");
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Processing("a.txt") + Line("Nelze zalozit soubor out\\a.htm");
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", WrittenOut(IndexHead())}});
         return run;
       }},
      {"index_through_a_dangling_link",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         fs::create_directories(work / "out");
         fs::create_symlink("../made.htm", work / "out/index.htm");
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Line("Nelze zalozit soubor out\\index.htm");  // and made.htm is not made
         run.changes = PreparedOutput();
         return run;
       }},
      {"article_link_leading_out_of_the_folder",
       [](const fs::path& work) {
         Put(work / "private/notes.txt", "private notes");
         fs::create_directories(work / "src");
         fs::create_symlink("../private/notes.txt", work / "src/notes.txt");
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Processing("notes.txt") + Line("Soubor src\\notes.txt nelze otevrit!");
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", WrittenOut(IndexHead())}});
         return run;
       }},
      {"picture_link_leading_out_of_the_folder",
       [](const fs::path& work) {
         Put(work / "private/id_rsa", "private key");
         Put(work / "src/a.txt", Ahoj);
         fs::create_symlink("../private/id_rsa", work / "src/photo.jpg");
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Processing("a.txt") + Line("Nelze otevrit soubor SRC\\PHOTO.JPG");
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", IndexWith(IndexLine("a.htm", "a"))},
                                                {"out/a.htm", OneParagraphPage("a", Ahoj)}});
         return run;
       }},
      {"picture_link_to_an_absolute_path_outside",
       [](const fs::path& work) {
         Put(work / "private/id_rsa", "private key");
         fs::create_directories(work / "src");
         fs::create_symlink(work / "private/id_rsa", work / "src/photo.jpg");
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Line("Nelze otevrit soubor SRC\\PHOTO.JPG");
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", IndexWith("")}});
         return run;
       }},
      {"links_inside_the_folder_keep_working",
       [](const fs::path& work) {
         Put(work / "real/a.txt", Ahoj);
         Put(work / "real/sub/b.txt", "Dole");
         Put(work / "real/sub/p.jpg", Bytes(20, 14));
         fs::create_symlink("sub/b.txt", work / "real/down.txt");
         fs::create_symlink("sub/p.jpg", work / "real/pic.jpg");
         fs::create_symlink("a.txt", work / "real/same.txt");
         fs::create_symlink("real", work / "src");  // a folder along the source path
         Trial run = RunIn({"src", "out"});
         run.console =
             Banner + Processing("a.txt") + Processing("down.txt") + Processing("same.txt") + Closing;
         run.status = 0;
         run.changes =
             Merge(PreparedOutput(),
                   {{"out/index.htm", IndexWith(IndexLine("a.htm", "a") + IndexLine("down.htm", "down") +
                                                IndexLine("same.htm", "same"))},
                    {"out/a.htm", OneParagraphPage("a", Ahoj)},
                    {"out/down.htm", OneParagraphPage("down", "Dole")},
                    {"out/same.htm", OneParagraphPage("same", Ahoj)},
                    {"out/OBRAZKY/PIC.JPG", Bytes(20, 14)}});
         return run;
       }},

      // ---- A file swapped after the listing (POSIX): a device, or a FIFO.
      {"article_swapped_for_a_link_to_a_device",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Trial run = RunIn({"src", "out"});
         fs::path article = work / "src/a.txt";
         run.inChild = AfterTheListing([article] { SwapForLink(article, "/dev/zero"); });
         run.console = Banner + Processing("a.txt") + Line("Soubor src\\a.txt nelze otevrit!");
         run.changes = Merge(PreparedOutput(),
                             {{"out/index.htm", WrittenOut(IndexHead())}, {"src/a.txt", Link("/dev/zero")}});
         return run;
       }},
      {"article_swapped_for_a_device",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Trial run = RunIn({"src", "out"});
         if (!RunsAsRoot()) {
           run.skip = "making a device node needs root";
         }
         fs::path article = work / "src/a.txt";
         run.inChild = AfterTheListing([article] {
           // /dev/zero's own numbers, in the folder itself: no link to follow.
           fs::path temporary = article.parent_path() / ".swap";
           if (mknod(temporary.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0) {
             fs::rename(temporary, article);
           }
         });
         run.console = Banner + Processing("a.txt") + Line("Soubor src\\a.txt nelze otevrit!");
         run.changes =
             Merge(PreparedOutput(), {{"out/index.htm", WrittenOut(IndexHead())}, {"src/a.txt", "<other>"}});
         return run;
       }},
      {"article_swapped_for_a_fifo",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Trial run = RunIn({"src", "out"});
         fs::path article = work / "src/a.txt";
         run.inChild = AfterTheListing([article] {
           fs::path temporary = article.parent_path() / ".swap";
           mkfifo(temporary.c_str(), 0644);
           fs::rename(temporary, article);
         });
         run.console = Banner + Processing("a.txt") + Line("Soubor src\\a.txt nelze otevrit!");
         run.changes =
             Merge(PreparedOutput(), {{"out/index.htm", WrittenOut(IndexHead())}, {"src/a.txt", "<fifo>"}});
         return run;
       }},

      // ---- Standard output.
      {"stdout_non_blocking_and_full",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Trial run = RunIn({"src", "out"});
         run.inChild = NonBlockingFullOutput;
         run.console = Banner + Processing("a.txt") + Closing;
         run.status = 0;
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", IndexWith(IndexLine("a.htm", "a"))},
                                                {"out/a.htm", OneParagraphPage("a", Ahoj)}});
         return run;
       }},
      {"closed_stdout_without_dev_null",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         fs::create_directories(work / "out");
         Trial run = RunIn({"src", "out"});
         if (!PrivateMountsAvailable()) {
           run.skip = "no private user and mount namespace on this machine";
         }
         run.inChild = ClosedStandardOutputWithoutDevNull;
         // As with /dev/null: the console fails, and no page takes descriptor 1.
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", WrittenOut(IndexHead())}});
         return run;
       }},

      // ---- A page created twice in one run, under a umask that takes every write bit.
      {"page_made_twice_under_umask_0222",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Put(work / "src/a.b.txt", "Bod");
         Trial run = RunIn({"src", "out"});
         run.inChild = [] { umask(0222); };
         run.console = Banner + Processing("a.b.txt") + Processing("a.txt") + Closing;
         run.status = 0;
         run.changes =
             Merge(PreparedOutput(),
                   {{"out/index.htm", ReadOnly(IndexWith(IndexLine("a.htm", "a") + IndexLine("a.htm", "a")))},
                    {"out/a.htm", ReadOnly(OneParagraphPage("a", Ahoj))}});
         return run;
       }},

      // ---- The picture folder and its other spellings (POSIX).
      {"users_own_obrazky_folder",
       [](const fs::path& work) {
         Put(work / "src/foto.jpg", Bytes(10, 15));
         Put(work / "out/obrazky/FOTO.JPG", "an old picture");
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Line("Nelze zalozit soubor out\\obrazky");
         run.changes = {{"out/OBRAZKY", Dir}};
         return run;
       }},
      {"users_own_Obrazky_file",
       [](const fs::path& work) {
         Put(work / "src/foto.jpg", Bytes(10, 15));
         Put(work / "out/Obrazky", "a file of the user's");
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Line("Nelze zalozit soubor out\\Obrazky");
         run.changes = {{"out/OBRAZKY", Dir}, {"out/obrazky", Link("OBRAZKY")}};
         return run;
       }},
      {"second_run_over_the_links_of_the_first",
       [](const fs::path& work) {
         Put(work / "src/a.txt", Ahoj);
         Put(work / "src/foto.jpg", Bytes(10, 16));
         ProgramResult first = RunProgram({"src", "out"}, work);
         if (first.status != 0) {
           throw std::runtime_error("first run failed: " + first.out);
         }
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Processing("a.txt") + Closing;
         run.status = 0;
         return run;  // the same pages and copy again: nothing changes
       }},
      {"picture_folder_link_leading_out_published_in_place",
       [](const fs::path& work) {
         Put(work / "Pictures/FOTO.JPG", "the user's own photo");
         Put(work / "recv/foto.jpg", Bytes(10, 17));
         Put(work / "recv/a.txt", Ahoj);
         fs::create_symlink("../Pictures", work / "recv/OBRAZKY");
         Trial run = RunIn({}, work / "recv");
         run.console = Banner + Line("Nelze zalozit soubor " + (work / "recv").string() + "\\OBRAZKY");
         return run;
       }},
      {"picture_folder_link_inside_the_output",
       [](const fs::path& work) {
         Put(work / "recv/foto.jpg", Bytes(10, 18));
         fs::create_directories(work / "recv/pics");
         fs::create_symlink("pics", work / "recv/OBRAZKY");
         Trial run = RunIn({"recv"});
         run.console = Banner + Closing;
         run.status = 0;
         run.changes = {{"recv/obrazky", Link("OBRAZKY")},
                        {"recv/Obrazky", Link("OBRAZKY")},
                        {"recv/index.htm", IndexWith("")},
                        {"recv/pics/FOTO.JPG", Bytes(10, 18)}};
         return run;
       }},

      {"picture_folder_link_leading_nowhere_inside",
       [](const fs::path& work) {
         Put(work / "recv/foto.jpg", Bytes(10, 19));
         fs::create_directories(work / "recv");
         fs::create_symlink("pics", work / "recv/OBRAZKY");  // pics is not there
         Trial run = RunIn({"recv"});
         // It would lead inside, so it is the picture folder; the copy tells that it is missing.
         run.console = Banner + Line("Nelze zalozit soubor recv\\OBRAZKY\\FOTO.JPG");
         run.changes = {{"recv/obrazky", Link("OBRAZKY")},
                        {"recv/Obrazky", Link("OBRAZKY")},
                        {"recv/index.htm", IndexWith("")}};
         return run;
       }},
      {"picture_folder_link_leading_nowhere_outside",
       [](const fs::path& work) {
         Put(work / "recv/foto.jpg", Bytes(10, 20));
         fs::create_symlink("../gone/pics", work / "recv/OBRAZKY");
         Trial run = RunIn({"recv"});
         run.console = Banner + Line("Nelze zalozit soubor recv\\OBRAZKY");
         return run;
       }},

      // ---- Two pictures onto one name (POSIX: names that differ only in case).
      {"pictures_differing_only_in_case",
       [](const fs::path& work) {
         Put(work / "src/foto.jpg", "lower");
         Put(work / "src/Foto.jpg", "capital");
         Trial run = RunIn({"src", "out"});
         // Listed "Foto.jpg" first (ties go by the bytes); its copy stays whole.
         run.console = Banner + Line("Nelze zalozit soubor out\\OBRAZKY\\FOTO.JPG");
         run.changes =
             Merge(PreparedOutput(), {{"out/index.htm", IndexWith("")}, {"out/OBRAZKY/FOTO.JPG", "capital"}});
         return run;
       }},
      {"pictures_differing_only_in_case_over_an_earlier_copy",
       [](const fs::path& work) {
         Put(work / "src/foto.jpg", "lower");
         Put(work / "src/Foto.jpg", "capital");
         Put(work / "out/OBRAZKY/FOTO.JPG", "earlier run");
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Line("Nelze zalozit soubor out\\OBRAZKY\\FOTO.JPG");
         run.changes =
             Merge(PreparedOutput(), {{"out/index.htm", IndexWith("")}, {"out/OBRAZKY/FOTO.JPG", "capital"}});
         return run;
       }},
      {"jpg_beside_jpeg",
       [](const fs::path& work) {
         Put(work / "src/foto.jpg", "jpg");
         Put(work / "src/foto.jpeg", "jpeg");
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Closing;
         run.status = 0;
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", IndexWith("")},
                                                {"out/OBRAZKY/FOTO.JPG", "jpg"},
                                                {"out/OBRAZKY/FOTO.JPEG", "jpeg"}});
         return run;
       }},

      // ---- Names and paths at the 255-byte limit.
      {"article_name_of_255_bytes",
       [](const fs::path& work) {
         std::string name = std::string(251, 'a') + ".txt";
         Put(work / "src" / name, Ahoj);
         Trial run = RunIn({"src", "out"});
         // The article's path loses ".txt" to the cut and names no file.
         run.console =
             Banner + Processing(name) + Line("Soubor src\\" + std::string(251, 'a') + " nelze otevrit!");
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", WrittenOut(IndexHead())}});
         return run;
       }},
      {"picture_name_of_255_bytes",
       [](const fs::path& work) {
         Put(work / "src" / (std::string(251, 'p') + ".jpg"), Bytes(10, 10));
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Line("Nelze otevrit soubor SRC\\" + std::string(251, 'P'));
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", IndexWith("")}});
         return run;
       }},
      {"longest_names_that_fit",
       [](const fs::path& work) {
         std::string stem(247, 'b');
         Put(work / "src" / (stem + ".txt"), Ahoj);
         Put(work / "src" / (std::string(247, 'q') + ".jpg"), Bytes(50, 11));
         Trial run = RunIn({"src", "out"});
         run.console = Banner + Processing(stem + ".txt") + Closing;
         run.status = 0;
         // The page and the article fit their 255-byte paths; the lines that
         // show the name lose their tails, and so does the copy's name.
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", IndexWith(IndexLine(stem + ".htm", stem))},
                                                {"out/" + stem + ".htm", OneParagraphPage(stem, Ahoj)},
                                                {"out/OBRAZKY/" + std::string(243, 'Q'), Bytes(50, 11)}});
         return run;
       }},
      // A source folder and its wildcard that do not fit in 255 bytes together:
      // cut, the pattern would name other files ("*.TX" takes b.tx) or none.
      {"source_path_of_250_bytes",
       [](const fs::path& work) {
         std::string source = "deep\\" + std::string(122, 'd') + "\\" + std::string(122, 'e');
         fs::path folder = work / "deep" / std::string(122, 'd') / std::string(122, 'e');
         Put(folder / "a.txt", Ahoj);
         Put(folder / "b.tx", "Bod");
         Trial run = RunIn({source, "out"});
         run.console = Banner + Line("Zadana cesta (" + source + ") neexistuje!");
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", WrittenOut(IndexHead())}});
         return run;
       }},
      {"source_path_of_249_bytes_fits",
       [](const fs::path& work) {
         std::string source = "deep\\" + std::string(121, 'd') + "\\" + std::string(122, 'e');
         fs::path folder = work / "deep" / std::string(121, 'd') / std::string(122, 'e');
         Put(folder / "a.txt", Ahoj);
         Put(folder / "b.tx", "Bod");
         Trial run = RunIn({source, "out"});
         // "\*.TXT" still fits; the picture walk's "\*.*" does too.
         run.console = Banner + Processing("a.txt") + Closing;
         run.status = 0;
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", IndexWith(IndexLine("a.htm", "a"))},
                                                {"out/a.htm", OneParagraphPage("a", Ahoj)},
                                                {"out/OBRAZKY/B.TX", "Bod"}});
         return run;
       }},
      {"source_path_cut_to_255_bytes",
       [](const fs::path& work) {
         std::string top = "deep\\" + std::string(125, 'd') + "\\" + std::string(124, 'e');  // 255 bytes
         fs::path folder = work / "deep" / std::string(125, 'd') / std::string(124, 'e');
         Put(folder / "a.txt", Ahoj);
         fs::create_directories(folder / "sub");
         Trial run = RunIn({top + "\\sub", "out"});
         // The argument loses "\sub"; the folder it names then leaves no room.
         run.console = Banner + Line("Zadana cesta (" + top + ") neexistuje!");
         run.changes = Merge(PreparedOutput(), {{"out/index.htm", WrittenOut(IndexHead())}});
         return run;
       }},
      // ---- The current directory, where the system cannot hold it: the run
      // refuses it rather than work on another folder.
      {"current_directory_too_deep_inside_a_name",
       [](const fs::path& work) {
         std::size_t base = work.string().size();
         if (base > 190) {
           throw std::runtime_error("temp folder path too long for this row");
         }
         // Its first 255 bytes end inside a folder name.
         fs::path cwd = work / std::string(194 - base, 'c') / std::string(200, 'c');
         Put(cwd / "a.txt", Ahoj);
         Trial run = RunIn({}, cwd);
         run.inChild = RootReadOnly;
         run.console = Banner + Line("Zadana cesta () neexistuje!");
         return run;
       }},
      {"current_directory_too_deep_at_a_folder",
       [](const fs::path& work) {
         std::size_t base = work.string().size();
         if (base > 250) {
           throw std::runtime_error("temp folder path too long for this row");
         }
         // Its first 255 bytes are the folder above it, which holds an article.
         fs::path top = work / std::string(254 - base, 'c');
         fs::path cwd = top / std::string(10, 'c');
         Put(top / "b.txt", Ahoj);
         Put(cwd / "a.txt", Ahoj);
         Trial run = RunIn({}, cwd);
         run.inChild = RootReadOnly;
         run.console = Banner + Line("Zadana cesta () neexistuje!");
         return run;
       }},
      {"current_directory_named_with_backslashes_to_another_folder",
       [](const fs::path& work) {
         // q\..\victim read with "\" as separators is the folder victim.
         fs::create_directories(work / "q");
         Put(work / "victim/diary.txt", "P\r\n---\r\nmy diary\r\n");
         Put(work / "victim/index.htm", "mine");
         Put(work / "q\\..\\victim/a.txt", Ahoj);
         Trial run = RunIn({}, work / "q\\..\\victim");
         run.inChild = RootReadOnly;
         run.console = Banner + Line("Zadana cesta () neexistuje!");
         return run;
       }},
      {"current_directory_named_with_backslashes_to_the_root",
       [](const fs::path& work) {
         Put(work / "home/u/..\\../a.txt", Ahoj);
         Trial run = RunIn({}, work / "home/u/..\\..");
         run.inChild = RootReadOnly;
         run.console = Banner + Line("Zadana cesta () neexistuje!");
         return run;
       }},
      {"current_directory_named_with_a_backslash_relative_folders",
       [](const fs::path& work) {
         // Relative folders are taken from the current directory itself, not
         // from its name: a\b/src is published, a/b is left alone.
         Put(work / "a\\b/src/a.txt", Ahoj);
         Put(work / "a/b/src/a.txt", "other");
         Put(work / "a/b/out/index.htm", "mine");
         Trial run = RunIn({"src", "out"}, work / "a\\b");
         run.console = Banner + Processing("a.txt") + Closing;
         run.status = 0;
         for (const auto& [path, entry] : PreparedOutput()) {
           run.changes["a\\b/" + path] = entry;
         }
         run.changes["a\\b/out/a.htm"] = OneParagraphPage("a", Ahoj);
         run.changes["a\\b/out/index.htm"] = IndexWith(IndexLine("a.htm", "a"));
         return run;
       }},
      {"current_directory_named_with_control_characters",
       [](const fs::path& work) {
         // ESC and BEL come up as "?", which no folder name may hold.
         fs::path cwd = work / "s\x1b]0;x\x07";
         Put(cwd / "a.txt", Ahoj);
         Trial run = RunIn({}, cwd);
         run.console = Banner + Line("Zadana cesta (" + work.string() + "/s?]0;x?) neexistuje!");
         return run;
       }},
      {"current_directory_named_in_czech",
       [](const fs::path& work) {
         fs::path cwd = work / "v\u00FDlety";
         Put(cwd / "a.txt", Ahoj);
         Trial run = RunIn({}, cwd);
         run.console = Banner + Processing("a.txt") + Closing;
         run.status = 0;
         run.changes = {{"v\u00FDlety/OBRAZKY", Dir},
                        {"v\u00FDlety/obrazky", Link("OBRAZKY")},
                        {"v\u00FDlety/Obrazky", Link("OBRAZKY")},
                        {"v\u00FDlety/a.htm", OneParagraphPage("a", Ahoj)},
                        {"v\u00FDlety/index.htm", IndexWith(IndexLine("a.htm", "a"))}};
         return run;
       }},
  };
}

class Faults : public testing::TestWithParam<Row> {};

TEST_P(Faults, Run) {
  const Row& row = GetParam();
  fs::path work = fs::canonical(MakeTempDir("faults"));
  Trial run = row.setup(work);
  if (!run.skip.empty()) {
    RemoveTree(work);
    GTEST_SKIP() << run.skip;
  }
  Tree before = Snapshot(work);

  std::function<void()> rowHook = run.inChild;
  ProgramResult result = RunProgram(run.args, run.cwd.empty() ? work : run.cwd, [&rowHook] {
    alarm(30);  // a hang on a special file fails the row instead of the suite
    // The program must keep these from killing it by itself.
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    if (rowHook) {
      rowHook();
    }
  });
  for (int fd : run.held) {
    close(fd);
  }

  EXPECT_EQ(Printable(run.console), Printable(result.out)) << "standard output";
  EXPECT_EQ(run.status, result.status) << "exit status";
  EXPECT_EQ("", result.err) << "standard error";

  Tree want = Merge(before, run.changes);
  Tree got = Snapshot(work);
  ExpectSameTree(want, got);
  RemoveTree(work);
}

INSTANTIATE_TEST_SUITE_P(Rows, Faults, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
