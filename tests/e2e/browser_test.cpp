// Published sites in a real browser: index links reach their articles, every
// picture loads, windows-1250 text reads back as Czech letters, and the
// attachment links reach the copied files. Two sites: the examples, and a folder
// of Czech names (UTF-8 on disk, windows-1250 in the pages) on this system's
// case-sensitive file system.
//
// Each page is loaded as a copy with a small script appended, which writes what
// the browser made of the page into a <pre> that --dump-dom then hands back. The
// whole binary is one ctest entry; it exits with 77 (skipped) when no Chromium
// is found, set TXTSITE_CHROMIUM to point at one elsewhere.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace txtsite::test;

namespace {

// Publishes whole sites with the real program and compares what a headless Chromium makes of them
// with the bytes on disk. PublishedSite runs the program once per site, loads the index and each
// article it links, and keeps the parsed reports in Published for all the tests that follow. The
// report travels as text: the page script writes tab-separated lines, RunBrowser returns the
// serialised DOM, and ParseReport turns the lines into a PageReport. Split and the script must
// therefore agree on the number of fields in each kind of line. The working directories live until
// main removes them after the last test.
constexpr int SkipStatus = 77;
// The limit applies to one start of the browser, that is to one page, and not to the whole run.
constexpr auto BrowserTimeout = std::chrono::seconds(20);

std::string Chromium;  // the browser binary, found by main

// A path given in TXTSITE_CHROMIUM is final: if it cannot be executed the result is empty and PATH
// is not searched. An empty variable counts as unset.
std::string FindChromium() {
  if (const char* given = std::getenv("TXTSITE_CHROMIUM"); given != nullptr && *given != '\0') {
    return access(given, X_OK) == 0 ? given : "";
  }
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      // An empty entry in PATH stands for the current directory.
      fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
      if (access(candidate.c_str(), X_OK) == 0) {
        return candidate.string();
      }
    }
  }
  return "";
}

// Runs the browser with a fresh profile; its noise goes to log. Stragglers of its
// process group are ended before the browser itself is reaped, so the group id
// still names only what this call started.
std::string RunBrowser(const std::vector<std::string>& extra, const fs::path& profile, const fs::path& log,
                       std::string& error) {
  std::vector<std::string> command = {Chromium,
                                      "--headless",
                                      "--disable-gpu",
                                      "--no-first-run",
                                      "--no-default-browser-check",
                                      "--disable-background-networking",
                                      "--disable-component-update",
                                      "--disable-sync",
                                      "--disable-dev-shm-usage",
                                      "--user-data-dir=" + profile.string()};
  if (geteuid() == 0) {
    command.push_back("--no-sandbox");  // the sandbox refuses to start as root
  }
  command.insert(command.end(), extra.begin(), extra.end());
  int outPipe[2];
  if (pipe(outPipe) != 0) {
    error = "pipe failed";
    return "";
  }
  pid_t child = fork();
  if (child == 0) {
    // Parent and child both make this call, since either may run first after the fork. Whichever
    // comes first, the group exists before the parent sends a signal to it.
    setpgid(0, 0);
    int devNull = open("/dev/null", O_RDONLY);
    int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(devNull, 0);
    dup2(outPipe[1], 1);
    dup2(logFd, 2);
    close(outPipe[0]);
    std::vector<char*> argv;
    for (std::string& word : command) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit leaves without flushing the output buffers copied from
    // the parent, which would otherwise be printed twice.
    _exit(127);
  }
  setpgid(child, child);
  // The parent has to give up its own write end, or read would never report the end of the output.
  close(outPipe[1]);
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + BrowserTimeout;
  for (;;) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      error = "the browser took longer than " + std::to_string(BrowserTimeout.count()) + " s";
      break;
    }
    pollfd fd = {outPipe[0], POLLIN, 0};
    // A timeout or an interrupted poll goes back to the top, where the time left is worked out
    // again from the fixed deadline, so interruptions cannot stretch the limit.
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
      continue;
    }
    char buffer[8192];
    ssize_t got = read(outPipe[0], buffer, sizeof(buffer));
    // Zero means that each process holding the write end has closed it, including helpers the
    // browser started, and not merely that the browser itself has ended.
    if (got <= 0) {
      break;
    }
    out.append(buffer, static_cast<std::size_t>(got));
  }
  close(outPipe[0]);
  // After a timeout the browser may still be running, and the waitid below has no limit of its
  // own, so the group must be killed first.
  if (!error.empty()) {
    kill(-child, SIGKILL);
  }
  siginfo_t info{};
  // WNOWAIT waits for the exit but leaves the process unreaped. Its id stays taken until waitpid,
  // so the kill that follows cannot hit a stranger's group.
  waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
  kill(-child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // An earlier timeout message is kept, as the kill would otherwise be reported as the cause. The
  // number shown is the raw wait status: on Linux exit code 1 reads as 256, and a failed execv as
  // 127 * 256 = 32512.
  if (error.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    error = "the browser failed (status " + std::to_string(status) + "), see " + log.string();
  }
  return out;
}

// Escapes byte by byte, so a UTF-8 letter becomes one escape for each of its bytes: U+010D, stored
// as C4 8D, gives "%C4%8D". The bytes are taken as unsigned because isalnum and the two-digit
// format both need values from 0 to 255.
std::string FileUrl(const fs::path& path) {
  std::string url = "file://";
  for (unsigned char c : fs::absolute(path).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof(hex), "%%%02X", c);
      url += hex;
    }
  }
  return url;
}

// The reverse of FileUrl, used on the addresses the browser reports. A URL of another scheme gives
// an empty path, which is no regular file and so is never loaded as a page.
fs::path PathOfUrl(const std::string& url) {
  if (url.rfind("file://", 0) != 0) {
    return {};
  }
  std::string path;
  for (std::size_t i = 7; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      path += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += url[i];
    }
  }
  return path;
}

// windows-1250 from 0x80 up, as browsers decode it (the five unassigned bytes
// stand for the control characters of the same number).
constexpr std::uint32_t Windows1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 0x98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // 0xA0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // 0xA8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // 0xB8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // 0xC0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // 0xC8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // 0xD0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // 0xD8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // 0xE0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // 0xE8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // 0xF0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // 0xF8
};

std::uint32_t Windows1250(unsigned char byte) { return byte < 0x80 ? byte : Windows1250High[byte - 0x80]; }

std::vector<std::uint32_t> Decode(const std::string& bytes) {
  std::vector<std::uint32_t> points;
  for (unsigned char c : bytes) {
    points.push_back(Windows1250(c));
  }
  return points;
}

// The letters from 128 up that a page's text (everything outside its tags) holds;
// the non-breaking space is left out, since "&nbsp;" gives it too.
std::set<std::uint32_t> HighLettersOfPage(const std::string& page) {
  // Text inside <title> counts, as it does in the textContent that the page script scans. The
  // script's own source is part of that textContent too, but being ASCII it adds no letters.
  std::set<std::uint32_t> letters;
  bool inTag = false;
  for (unsigned char c : page) {
    if (c == '<') {
      inTag = true;
    } else if (c == '>') {
      inTag = false;
    } else if (!inTag && c >= 0x80 && Windows1250(c) != 0xA0) {
      letters.insert(Windows1250(c));
    }
  }
  return letters;
}

// Has to stay in step with fetchBytes in the page script: same start value, same multiplier,
// exclusive-or before the multiplication. Unsigned arithmetic wraps at 32 bits here, which
// Math.imul and ">>> 0" reproduce there.
std::uint32_t Fnv1a(const std::string& bytes) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : bytes) {
    hash = (hash ^ c) * 16777619u;
  }
  return hash;
}

// Runs once the page and its pictures have loaded. Text goes out as code points
// and files as FNV-1a hashes, so the report is plain ASCII whatever the page holds.
const char* const ReportScript = R"(<script>
window.addEventListener('load', function () {
  function points(text) {
    var list = [];
    for (var ch of text) list.push(ch.codePointAt(0).toString(16));
    return list.join(',');
  }
  function fetchBytes(url) {
    var request = new XMLHttpRequest();
    try {
      request.open('GET', url, false);
      request.overrideMimeType('text/plain; charset=x-user-defined');
      request.send();
    } catch (e) {
      return ['failed', 0, 0];
    }
    var body = request.responseText, hash = 2166136261;
    for (var i = 0; i < body.length; i++) {
      hash ^= body.charCodeAt(i) & 255;
      hash = Math.imul(hash, 16777619) >>> 0;
    }
    return [request.status, body.length, hash.toString(16)];
  }
  var title = document.querySelector('title');
  var lines = ['CHARSET\t' + document.characterSet, 'TITLE\t' + points(title ? title.textContent : '')];
  var seen = {};
  for (var ch of document.documentElement.textContent) {
    var code = ch.codePointAt(0);
    if (code >= 128 && code != 160) seen[code.toString(16)] = true;
  }
  lines.push('TEXT\t' + Object.keys(seen).join(','));
  document.querySelectorAll('img').forEach(function (img) {
    lines.push('IMG\t' + (img.complete ? img.naturalWidth : -1) + '\t' + img.src);
  });
  document.querySelectorAll('a').forEach(function (a) {
    lines.push('LINK\t' + a.href + '\t' + fetchBytes(a.href).join('\t') + '\t' + points(a.textContent));
  });
  var report = document.createElement('pre');
  report.id = 'txtsite-report';
  report.textContent = lines.join('\n');
  document.body.appendChild(report);
});
</script>
)";

struct Picture {
  // -1 if the browser had not finished with the picture, 0 if it finished without a usable image.
  int naturalWidth;
  std::string url;
};

struct Link {
  std::string url;     // as the browser resolved the href
  // The number as text, or "failed" when the request threw; length and hash are then 0.
  std::string status;  // of fetching it
  std::size_t length;  // bytes fetched
  std::uint32_t hash;  // FNV-1a of those bytes
  std::vector<std::uint32_t> text;
};

struct PageReport {
  std::string charset;
  std::vector<std::uint32_t> title;
  // Holds no U+00A0, which the page script leaves out just as HighLettersOfPage does.
  std::set<std::uint32_t> highLetters;
  std::vector<Picture> pictures;
  std::vector<Link> links;
};

std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, at)) {
    parts.push_back(part);
  }
  // getline yields no empty part after a final separator, so it is added here. Without it
  // "TITLE\t", the line of a page with an empty title, would have one field instead of two and be
  // refused as unreadable.
  if (!text.empty() && text.back() == at) {
    parts.push_back("");
  }
  return parts;
}

// Reads the script's lists, so "10d,65" becomes U+010D and U+0065. An empty list gives no points.
std::vector<std::uint32_t> Points(const std::string& hexList) {
  std::vector<std::uint32_t> points;
  for (const std::string& hex : Split(hexList, ',')) {
    if (!hex.empty()) {
      points.push_back(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
    }
  }
  return points;
}

bool ParseReport(const std::string& dom, PageReport& report, std::string& error) {
  // The DOM also contains the script's source, but that builds the element through calls and never
  // spells out this tag, so the search can only hit the finished report.
  const std::string open = "<pre id=\"txtsite-report\">";
  std::size_t begin = dom.find(open);
  // If begin is npos this search fails as well, so one check covers both.
  std::size_t end = dom.find("</pre>", begin);
  if (begin == std::string::npos || end == std::string::npos) {
    error = "the page script left no report";
    return false;
  }
  std::string text;
  for (std::size_t at = begin + open.size(); at < end; ++at) {
    // The serialised DOM escapes these three in text.
    if (dom.compare(at, 5, "&amp;") == 0) {
      // Four are added here and one by the loop, which passes the five bytes of the entity. Since
      // the text is gone through once, "&amp;lt;" becomes "&lt;" and is not decoded a second time.
      text += '&', at += 4;
    } else if (dom.compare(at, 4, "&lt;") == 0) {
      text += '<', at += 3;
    } else if (dom.compare(at, 4, "&gt;") == 0) {
      text += '>', at += 3;
    } else {
      text += dom[at];
    }
  }
  for (const std::string& line : Split(text, '\n')) {
    std::vector<std::string> fields = Split(line, '\t');
    if (fields.empty()) {
      continue;
    }
    if (fields[0] == "CHARSET" && fields.size() == 2) {
      report.charset = fields[1];
    } else if (fields[0] == "TITLE" && fields.size() == 2) {
      report.title = Points(fields[1]);
    } else if (fields[0] == "TEXT" && fields.size() == 2) {
      std::vector<std::uint32_t> letters = Points(fields[1]);
      report.highLetters.insert(letters.begin(), letters.end());
    } else if (fields[0] == "IMG" && fields.size() == 3) {
      report.pictures.push_back({std::stoi(fields[1]), fields[2]});
    } else if (fields[0] == "LINK" && fields.size() == 6) {
      // Six fields: the word LINK, the address, then status, length and hash from fetchBytes, and
      // last the link text as code points. A change to the script's line has to be matched here.
      report.links.push_back({fields[1], fields[2], std::stoul(fields[3]),
                              static_cast<std::uint32_t>(std::stoul(fields[4], nullptr, 16)),
                              Points(fields[5])});
    } else {
      error = "unreadable report line: " + line;
      return false;
    }
  }
  return true;
}

// A site, published once for all the tests, with what the browser made of the
// index and of every page it links.
struct Site {
  std::string error;  // why the site could not be published or loaded
  fs::path work;
  fs::path out;
  PageReport index;
  std::map<fs::path, PageReport> articles;  // by page file
};

bool Load(Site& site, const fs::path& page, PageReport& report) {
  // The copy stands beside the page so that relative addresses resolve as they do in the original;
  // "Clanek.htm" is loaded as "Clanek.check.htm".
  fs::path copy = page;
  copy.replace_extension(".check.htm");
  WriteFileBytes(copy, ReadFileBytes(page) + ReportScript);
  std::string dom = RunBrowser(
      {"--allow-file-access-from-files", "--virtual-time-budget=5000", "--dump-dom", FileUrl(copy)},
      site.work / "profile", site.work / "browser.log", site.error);
  // The copy also ends in .htm, so if it stayed, the test that lists the output directory would
  // count it as an article page that no link reaches.
  fs::remove(copy);
  return site.error.empty() && ParseReport(dom, report, site.error);
}

Site Publish(const fs::path& from) {
  Site site;
  site.work = MakeTempDir("browser");
  site.out = site.work / "out";
  // The program works on a copy, so the source folder given is left as it is; the attachment test
  // later reads the same copy.
  CopyTree(from, site.work / "src");
  ProgramResult run = RunProgram({"src", "out"}, site.work);
  if (run.status != 0) {
    site.error = "txtsite ended with status " + std::to_string(run.status) + ":\n" + Printable(run.out);
    return site;
  }
  if (!Load(site, site.out / "index.htm", site.index)) {
    return site;
  }
  for (const Link& link : site.index.links) {
    fs::path page = PathOfUrl(link.url);
    // The order of the conditions matters: articles[page] creates an entry, so it comes last,
    // after the checks that the page exists and is not yet loaded. A link that leads nowhere is
    // passed over here and left for the tests to report.
    if (fs::is_regular_file(page) && !site.articles.count(page) && !Load(site, page, site.articles[page])) {
      return site;
    }
  }
  return site;
}

// The sites by name, each made by the first test that needs it.
const std::map<std::string, fs::path> Sources = {{"examples", TXTSITE_EXAMPLES},
                                                 {"czech", TXTSITE_CZECH_SITE}};
std::map<std::string, Site> Published;

const Site& PublishedSite(const std::string& name) {
  auto found = Published.find(name);
  if (found == Published.end()) {
    // A site that failed is stored as well, so later tests report the same error without
    // publishing again. References handed out stay valid, because inserting into a std::map does
    // not move its elements.
    found = Published.emplace(name, Publish(Sources.at(name))).first;
  }
  return found->second;
}

bool InPictureFolder(const Site& site, const fs::path& file) {
  std::error_code ignored;
  // canonical resolves symbolic links and "..", so the comparison is between the real folders and
  // not the spellings in the address. A file that does not exist gives an empty path, which no
  // existing folder equals.
  return fs::canonical(file, ignored).parent_path() == fs::canonical(site.out / "OBRAZKY", ignored);
}

// Code points readably in a failure message: ASCII as it is, the rest as U+XXXX.
std::string Shown(const std::vector<std::uint32_t>& points) {
  std::string shown;
  for (std::uint32_t point : points) {
    if (point >= 32 && point < 127) {
      shown += static_cast<char>(point);
    } else {
      char hex[16];
      std::snprintf(hex, sizeof(hex), "<U+%04X>", static_cast<unsigned>(point));
      shown += hex;
    }
  }
  return shown;
}

class Browser : public testing::TestWithParam<std::string> {
 protected:
  // The site member is initialised when the test object is built, so publishing is over by now. A
  // fatal failure here keeps the test body from running on half-filled reports.
  void SetUp() override { ASSERT_EQ("", site.error); }
  const Site& site = PublishedSite(GetParam());
};

TEST_P(Browser, EveryIndexLinkLeadsToTheArticlePageOfItsTitle) {
  // Collected from disk, independently of the index, so that the comparison at the end also finds
  // articles that nothing links.
  std::set<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(site.out)) {
    if (entry.path().extension() == ".htm" && entry.path().filename() != "index.htm") {
      pages.insert(entry.path());
    }
  }
  ASSERT_FALSE(pages.empty()) << "the site gave no article page";
  std::set<fs::path> linked;
  for (const Link& link : site.index.links) {
    SCOPED_TRACE(link.url);
    fs::path page = PathOfUrl(link.url);
    linked.insert(page);
    // Must be fatal: articles.at below throws for a page that was never loaded.
    ASSERT_TRUE(pages.count(page)) << "the link does not lead to an article page";
    EXPECT_EQ("200", link.status);
    EXPECT_EQ(ReadFileBytes(page).size(), link.length);
    const PageReport& article = site.articles.at(page);
    EXPECT_EQ(Shown(link.text), Shown(article.title)) << "link text and page title differ";
  }
  EXPECT_EQ(pages, linked) << "every article page is linked from the index";
  std::printf("%s: %zu index links followed to %zu article pages\n", GetParam().c_str(),
              site.index.links.size(), pages.size());
}

TEST_P(Browser, EveryPictureOfEveryArticleLoadsFromThePictureFolder) {
  std::size_t pictures = 0;
  for (const auto& [page, article] : site.articles) {
    SCOPED_TRACE(page.filename().string());
    std::string bytes = ReadFileBytes(page);
    std::size_t tags = 0;
    // Counting the tags in the raw bytes gives a number the browser had no part in, so a picture
    // lost in parsing shows up as a difference.
    for (std::size_t at = bytes.find("<img "); at != std::string::npos; at = bytes.find("<img ", at + 1)) {
      ++tags;
    }
    EXPECT_EQ(tags, article.pictures.size()) << "the browser saw another number of pictures";
    for (const Picture& picture : article.pictures) {
      SCOPED_TRACE(picture.url);
      EXPECT_GT(picture.naturalWidth, 0) << "the picture did not load";
      EXPECT_TRUE(InPictureFolder(site, PathOfUrl(picture.url)));
      ++pictures;
    }
  }
  EXPECT_GT(pictures, 0u) << "the site shows no picture, so nothing was checked";
  std::printf("%s: %zu pictures loaded\n", GetParam().c_str(), pictures);
}

TEST_P(Browser, Windows1250BytesReadBackAsTheirCzechLetters) {
  // The pointers refer into the published site, which stays in place until the program ends.
  std::map<fs::path, const PageReport*> pages = {{site.out / "index.htm", &site.index}};
  for (const auto& [page, article] : site.articles) {
    pages[page] = &article;
  }
  bool sawLetterC = false;  // byte 0xE8, which must read as U+010D
  for (const auto& [page, report] : pages) {
    SCOPED_TRACE(page.filename().string());
    std::string bytes = ReadFileBytes(page);
    EXPECT_EQ("windows-1250", report->charset);
    std::set<std::uint32_t> want = HighLettersOfPage(bytes);
    EXPECT_EQ(want, report->highLetters) << "letters from 128 up, as code points";
    if (want.count(0x010D)) {
      sawLetterC = true;
    }
    std::size_t titleAt = bytes.find(" <title>");
    std::size_t titleEnd = bytes.find("</title>");
    ASSERT_TRUE(titleAt != std::string::npos && titleEnd != std::string::npos) << "no title line";
    // " <title>" and its leading blank are 8 bytes, so the text starts at titleAt + 8 and its
    // length is the distance between the tags less the same 8.
    std::string title = bytes.substr(titleAt + 8, titleEnd - titleAt - 8);
    EXPECT_EQ(Shown(Decode(title)), Shown(report->title));
  }
  EXPECT_TRUE(sawLetterC) << "no page holds byte 0xE8, so the letter c with caron went unchecked";
}

TEST_P(Browser, EveryAttachmentLinkLeadsToTheCopiedFile) {
  std::map<std::string, fs::path> sources;  // by upper-cased name
  for (const auto& entry : fs::directory_iterator(site.work / "src")) {
    std::string name = entry.path().filename().string();
    for (char& c : name) {
      // Only ASCII letters are raised, by 32 as from 'a' (97) to 'A' (65); bytes from 128 up stay
      // as they are. The copied files are looked up under these names, and two source names that
      // differ only in case would share one entry.
      c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    sources[name] = entry.path();
  }
  std::size_t attachments = 0;
  for (const auto& [page, article] : site.articles) {
    for (const Link& link : article.links) {
      SCOPED_TRACE(page.filename().string() + ": " + link.url);
      fs::path file = PathOfUrl(link.url);
      ASSERT_TRUE(InPictureFolder(site, file)) << "the link leaves the picture folder";
      ASSERT_TRUE(sources.count(file.filename().string())) << "no source file of that name";
      // The name was checked just above, so the subscript finds an entry and does not insert an
      // empty path.
      std::string bytes = ReadFileBytes(sources[file.filename().string()]);
      EXPECT_EQ("200", link.status);
      EXPECT_EQ(bytes.size(), link.length);
      EXPECT_EQ(Fnv1a(bytes), link.hash) << "the browser fetched other bytes than the source holds";
      ++attachments;
    }
  }
  EXPECT_GT(attachments, 0u) << "the site links no attachment, so nothing was checked";
  std::printf("%s: %zu attachment links followed\n", GetParam().c_str(), attachments);
}

// Each value serves both as a key into Sources and as the last part of the test's name, so a new
// site needs an entry there and a name of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sites, Browser, testing::Values("examples", "czech"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(Screenshot, OfAnArticleWithPicturesOfTheExamples) {
  const Site& site = PublishedSite("examples");
  ASSERT_EQ("", site.error);
  fs::path page;
  for (const Link& link : site.index.links) {
    // Takes the first article in index order that has a picture. Once page is set, the remaining
    // links are skipped without a lookup.
    if (page.empty() && !site.articles.at(PathOfUrl(link.url)).pictures.empty()) {
      page = PathOfUrl(link.url);
    }
  }
  ASSERT_FALSE(page.empty()) << "no article with pictures";
  fs::create_directories(TXTSITE_SCREENSHOT_DIR);
  fs::path shot = fs::path(TXTSITE_SCREENSHOT_DIR) / (page.stem().string() + ".png");
  // A picture kept from an earlier run would pass the checks below even if the browser wrote
  // nothing.
  fs::remove(shot);
  std::string error;
  // This loads the published page itself and not a copy with the script, so no report block
  // appears in the picture.
  RunBrowser({"--hide-scrollbars", "--window-size=1024,900", "--virtual-time-budget=5000",
              "--screenshot=" + shot.string(), FileUrl(page)},
             site.work / "profile", site.work / "browser.log", error);
  ASSERT_EQ("", error);
  std::string png = ReadFileBytes(shot);
  EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), png.substr(0, 8)) << "no PNG at " << shot;
  EXPECT_GT(png.size(), 1000u);
  std::printf("screenshot: %s\n", shot.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // The search comes before GoogleTest starts, so without a browser no test is run or listed and
  // the exit status alone tells that the run was skipped.
  Chromium = FindChromium();
  if (Chromium.empty()) {
    const char* given = std::getenv("TXTSITE_CHROMIUM");
    std::printf("SKIPPED: the browser test needs Chromium: %s\n",
                given != nullptr && *given != '\0' ? "TXTSITE_CHROMIUM names no program"
                                                   : "neither chromium nor chromium-browser is on PATH");
    return SkipStatus;
  }
  testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
  // The sites are shared between tests, so no single test may remove one. This covers the sites
  // that failed to publish too, as they have a working directory as well.
  for (const auto& [name, site] : Published) {
    RemoveTree(site.work);
  }
  return status;
}
