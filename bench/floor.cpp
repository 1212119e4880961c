// txtsite_floor: the system calls that txtsite makes for a corpus, and nothing else.
//
//   txtsite_floor MANIFEST SOURCE OUTPUT [COUNTS]
//
// With COUNTS it writes there how many text reads, text writes, copy reads and
// copy writes it made, for txtsite_calls to make as many with nothing around them.
//
// It converts nothing: the manifest says how large each page and index.htm come
// out, and the floor moves that many bytes in the same pieces, through the same
// opens (an exclusive create tried first, then open, fstat, flock, fcntl twice,
// ftruncate on a create), the same two folder walks with a stat of each entry as
// it is taken, and the same console lines. What txtsite spends beyond this
// program's time is its own work.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t TextBlock = 256;   // a text stream's buffer
constexpr std::size_t CopyBlock = 2048;  // the picture copier's buffer

struct ArticleEntry {
  std::string name;
  std::uint64_t size;
  bool titled;
  std::uint64_t probeEnd;  // bytes the title test reads
  std::uint64_t pageSize;
  std::uint64_t indexLine;
};

struct Manifest {
  std::uint64_t indexHead = 0;
  std::uint64_t indexTail = 0;
  std::unordered_map<std::string, ArticleEntry> articles;  // by file name
};

unsigned char TextBuffer[TextBlock];
unsigned char CopyBuffer[CopyBlock];

// The reads and writes made, of 256 and of 2048 bytes.
struct Counts {
  std::uint64_t textReads = 0;
  std::uint64_t textWrites = 0;
  std::uint64_t copyReads = 0;
  std::uint64_t copyWrites = 0;
} Made;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "txtsite_floor: %s\n", what.c_str());
  std::exit(2);
}

// The manifest read whole and taken apart in place: the floor's one piece of work
// before its calls, kept small (a scanf per field costs more than the rest of the
// floor's own code on a small corpus).
Manifest ReadManifest(const char* path) {
  Manifest manifest;
  FILE* in = std::fopen(path, "r");
  if (in == nullptr) {
    Die(std::string("cannot open ") + path);
  }
  std::string text;
  char block[65536];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;) {
    text.append(block, got);
  }
  std::fclose(in);
  const char* at = text.c_str();
  auto word = [&at] {
    while (*at == ' ' || *at == '\n') {
      ++at;
    }
    const char* start = at;
    while (*at != '\0' && *at != ' ' && *at != '\n') {
      ++at;
    }
    return std::string(start, at);
  };
  auto number = [&word] {
    std::string digits = word();
    char* end = nullptr;
    unsigned long long value = std::strtoull(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0') {
      Die("bad number in the manifest: " + digits);
    }
    return static_cast<std::uint64_t>(value);
  };
  for (std::string kind = word(); !kind.empty(); kind = word()) {
    if (kind == "index") {
      manifest.indexHead = number();
      manifest.indexTail = number();
    } else if (kind == "article") {
      ArticleEntry entry;
      entry.name = word();
      entry.size = number();
      entry.titled = number() != 0;
      entry.probeEnd = number();
      entry.pageSize = number();
      entry.indexLine = number();
      manifest.articles[entry.name] = entry;
    } else if (kind == "picture") {
      word();  // the picture walk finds them in the folder
      number();
    } else {
      Die("bad manifest line " + kind);
    }
  }
  return manifest;
}

// As the platform layer opens every file: a create tries an exclusive create
// first and opens the existing file when that fails; then fstat, flock, fcntl
// twice, and for a create ftruncate.
int OpenLikeTool(const std::string& path, int access, bool create) {
  int flags = access | O_CLOEXEC | O_NONBLOCK;
  int fd;
  if (create) {
    fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) {
      fd = open(path.c_str(), flags | O_CREAT, 0666);
    }
  } else {
    fd = open(path.c_str(), flags);
  }
  if (fd < 0) {
    Die("cannot open " + path);
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    Die("cannot hold " + path);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (create && ftruncate(fd, 0) != 0) {
    Die("cannot empty " + path);
  }
  return fd;
}

// The character-device test made before a handle is closed, then the close.
void CloseLikeTool(int fd) {
  struct stat info;
  fstat(fd, &info);
  close(fd);
}

void Console(const std::string& line) {
  std::string bytes = line + "\r\n";
  if (write(STDOUT_FILENO, bytes.data(), bytes.size()) < 0) {
    Die("cannot write the console");
  }
}

// A page being written: bytes are held until 256 are there and more come, as a
// text stream holds them.
struct Page {
  int fd;
  std::uint64_t held;
};

Page CreatePage(const std::string& path) {
  Page page{OpenLikeTool(path, O_WRONLY, true), 0};
  struct stat info;
  fstat(page.fd, &info);  // a created text stream asks whether it is a device
  return page;
}

void WriteBlock(int fd, std::size_t count) {
  ++Made.textWrites;
  if (write(fd, TextBuffer, count) != static_cast<ssize_t>(count)) {
    Die("cannot write a page");
  }
}

void AddToPage(Page& page, std::uint64_t bytes) {
  page.held += bytes;
  while (page.held > TextBlock) {
    WriteBlock(page.fd, TextBlock);
    page.held -= TextBlock;
  }
}

void ClosePage(Page& page) {
  if (page.held > 0) {
    WriteBlock(page.fd, static_cast<std::size_t>(page.held));
  }
  CloseLikeTool(page.fd);
}

std::size_t ReadText(int fd) {
  ++Made.textReads;
  ssize_t got = read(fd, TextBuffer, TextBlock);
  if (got < 0) {
    Die("cannot read an article");
  }
  return static_cast<std::size_t>(got);
}

bool IsArticleName(const char* name) {
  std::size_t length = std::strlen(name);
  return length >= 4 && strncasecmp(name + length - 4, ".txt", 4) == 0;
}

// The listing of a walk, read whole at its first step as the search does.
std::vector<std::string> List(const std::string& folder, bool articlesOnly) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    Die("cannot list " + folder);
  }
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(dir)) {
    if (!articlesOnly || IsArticleName(entry->d_name)) {
      names.push_back(entry->d_name);
    }
  }
  closedir(dir);
  return names;
}

// The attribute look-up as the search reports an entry.
void StatEntry(const std::string& folder, const std::string& name) {
  struct stat info;
  stat((folder + "/" + name).c_str(), &info);
}

void ConvertArticle(const ArticleEntry& article, const std::string& source, const std::string& output,
                    Page& index) {
  Console("Zpracovava se soubor: " + article.name);
  std::string path = source + "/" + article.name;
  int in = OpenLikeTool(path, O_RDONLY, false);
  std::uint64_t consumed = 0;
  std::size_t got = 1;
  while (consumed < article.probeEnd && got > 0) {
    got = ReadText(in);
    consumed += got;
  }
  Page page = CreatePage(output + "/" + article.name.substr(0, article.name.find('.')) + ".htm");
  AddToPage(index, article.indexLine);
  if (!article.titled) {
    CloseLikeTool(in);
    in = OpenLikeTool(path, O_RDONLY, false);
    consumed = 0;
  }
  // The page grows in step with the article read, as the converter writes it: by
  // a fixed-point share of each read, so that no division runs per block.
  std::uint64_t share = article.size == 0 ? 0 : (article.pageSize << 16) / article.size;
  std::uint64_t added = 0;
  do {
    got = ReadText(in);
    consumed += got;
    std::uint64_t due = (consumed * share) >> 16;
    AddToPage(page, due - added);
    added = due;
  } while (got > 0);
  AddToPage(page, article.pageSize - added);
  ClosePage(page);
  CloseLikeTool(in);
}

void CopyPicture(const std::string& name, const std::string& source, const std::string& folder) {
  std::string upper = name;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 32);
    }
  }
  int in = OpenLikeTool(source + "/" + name, O_RDWR, false);
  int out = OpenLikeTool(folder + "/" + upper, O_RDWR, true);
  for (;;) {
    ssize_t got = read(in, CopyBuffer, CopyBlock);
    Made.copyReads += 1;
    Made.copyWrites += got >= 0 ? 1 : 0;
    if (got < 0 || write(out, CopyBuffer, static_cast<std::size_t>(got)) != got) {
      Die("cannot copy " + name);
    }
    if (got == 0) {
      break;  // the copy ends with a read of 0 bytes and a write of 0 bytes
    }
  }
  CloseLikeTool(in);
  CloseLikeTool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    Die("usage: txtsite_floor MANIFEST SOURCE OUTPUT [COUNTS]");
  }
  Manifest manifest = ReadManifest(argv[1]);
  std::string source = argv[2];
  std::string output = argv[3];

  for (int fd = 0; fd <= 2; ++fd) {
    fcntl(fd, F_GETFD);
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  Console("");
  Console("Prevodnik TXT do HTML - vytvareni clanku");
  Console("");
  mkdir(output.c_str(), 0777);
  char* current = getcwd(nullptr, 0);
  if (current == nullptr || chdir(source.c_str()) != 0 || chdir(current) != 0) {
    Die("cannot enter " + source);
  }
  std::free(current);
  std::string pictures = output + "/OBRAZKY";
  mkdir(pictures.c_str(), 0777);
  symlink("OBRAZKY", (output + "/obrazky").c_str());
  symlink("OBRAZKY", (output + "/Obrazky").c_str());

  Page index = CreatePage(output + "/index.htm");
  AddToPage(index, manifest.indexHead);
  for (const std::string& name : List(source, true)) {
    StatEntry(source, name);
    auto article = manifest.articles.find(name);
    if (article == manifest.articles.end()) {
      Die("not in the manifest: " + name);
    }
    ConvertArticle(article->second, source, output, index);
  }
  AddToPage(index, manifest.indexTail);
  ClosePage(index);

  for (const std::string& name : List(source, false)) {
    StatEntry(source, name);
    // Hidden entries (".", "..") and articles are passed over, as the walk does.
    if (name[0] != '.' && !IsArticleName(name.c_str())) {
      CopyPicture(name, source, pictures);
    }
  }
  Console("");
  Console("Program ukoncen bez chyby...");
  if (argc == 5) {
    FILE* counts = std::fopen(argv[4], "w");
    if (counts == nullptr) {
      Die(std::string("cannot write ") + argv[4]);
    }
    std::fprintf(counts, "%llu %llu %llu %llu\n", static_cast<unsigned long long>(Made.textReads),
                 static_cast<unsigned long long>(Made.textWrites),
                 static_cast<unsigned long long>(Made.copyReads),
                 static_cast<unsigned long long>(Made.copyWrites));
    std::fclose(counts);
  }
  return 0;
}
