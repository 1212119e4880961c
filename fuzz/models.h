// Models for the fuzz targets: how an article's bytes are read and what pages
// they must give, written from the reading and page rules, not from the code.
// Each states its rule over the whole data (where a line ends, what a run of
// spaces becomes, where a tag closes) rather than as the program's byte loop,
// so that where one of the program's steps goes wrong the two disagree.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace txtsite::fuzz {

// A finding: says what broke, where, and aborts so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const std::string& what, const std::string& got, const std::string& want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) {
    ++at;
  }
  std::fprintf(stderr, "FINDING: %s\n  got %zu bytes, want %zu, first difference at byte %zu\n", what.c_str(),
               got.size(), want.size(), at);
  auto show = [at](const char* label, const std::string& bytes) {
    std::fprintf(stderr, "  %s from byte %zu:", label, at);
    for (std::size_t i = at; i < bytes.size() && i < at + 48; ++i) {
      std::fprintf(stderr, " %02X", static_cast<unsigned char>(bytes[i]));
    }
    std::fprintf(stderr, "\n");
  };
  show("got ", got);
  show("want", want);
  std::abort();
}

inline void Expect(bool holds, const char* what) {
  if (!holds) {
    Fail(what, "", "");
  }
}

// As Expect, naming the byte of the data where the read began.
inline void ExpectAt(bool holds, const char* what, std::size_t at) {
  if (!holds) {
    Fail(std::string(what) + " at byte " + std::to_string(at), "", "");
  }
}

// The reading rules over the whole data: where the stream stands and what
// each kind of read gives from there.
struct ArticleReader {
  std::string_view data;
  std::size_t at = 0;

  // The end of the data, or a byte 26 next: the end as the line reader sees it.
  bool AtStop() const { return at == data.size() || static_cast<unsigned char>(data[at]) == 26; }

  // One byte; 26 once the data is used up, for good.
  unsigned char Char() { return at < data.size() ? static_cast<unsigned char>(data[at++]) : 26; }

  // The line is the bytes up to the first CR or LF, at most 255 of them. The read
  // then goes on to just past that line end (a CR with an LF right after it is
  // one end), unless a byte 26 or the end of the data comes first: it stops
  // short of those. A byte 26 among the 255 bytes is part of the line.
  std::string Line() {
    constexpr std::size_t none = std::string_view::npos;
    std::size_t end = data.find_first_of("\r\n", at);
    std::size_t taken = std::min(end == none ? data.size() : end, at + 255) - at;
    std::string line(data.substr(at, taken));
    std::size_t stop = data.find('\x1A', at + taken);
    if (end == none || (stop != none && stop < end)) {
      at = stop == none ? data.size() : stop;
    } else {
      at = end + (data.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    return line;
  }

  // As the checked line read: at the end, the one-byte text 26 and no move.
  std::string CheckedLine() { return AtStop() ? std::string(1, '\x1A') : Line(); }
};

// ---- The page -----------------------------------------------------------------

inline std::string Cut(std::string text) {
  if (text.size() > 255) {
    text.resize(255);
  }
  return text;
}

inline std::string Line(const std::string& text) { return text + "\r\n"; }

inline std::string Header(const std::string& title) {
  return Line("<html>") + Line("<head>") + Line(R"( <meta http-equiv="Content-Language" content="cs">)") +
         Line(R"( <meta http-equiv="Content-Type" content="text/html; charset=windows-1250">)") +
         Line(Cut(" <title>" + title + "</title>")) + Line("</head>") +
         Line(R"(<body bgcolor="#000000" text="#FFFFFF" link="#0000FF" vlink="#0000CC" alink="#FF0000">)") +
         Line(R"(<p align="center"><font face="Arial Black" size="3"><u><b><i>)") +
         Line(Cut(title + "</i></u></b></font></p>"));
}

inline const std::string OpenParagraph = Line(R"(<p align="justify"><font face="Arial" size="2">)");
inline const std::string CloseParagraph = Line("</font></p>");
inline const std::string PageEnd = Line("</body>") + Line("</html>");

inline bool HasAny(std::string_view text, std::initializer_list<const char*> needles) {
  for (const char* needle : needles) {
    if (text.find(needle) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// What a tag holding these bytes (at most 255 of them) becomes, with the
// paragraph that follows it.
inline std::string FinishedTag(std::string tag) {
  for (char& byte : tag) {
    if (byte >= 'a' && byte <= 'z') {
      byte = static_cast<char>(byte - 32);
    }
  }
  std::string written;
  if (HasAny(tag, {".BMP", ".JPG", ".GIF", ".PNG", ".TGA", ".PCX"})) {
    written = Line(Cut(R"(<p align="center"><img border="1" src="obrazky/)" + tag + R"("></p>)"));
  } else {
    std::string target = Cut("Obrazky\\" + tag);
    written = Cut(R"(<a href=")" + target + R"(" target="_blank">)" + target + "</a>");
  }
  return written + OpenParagraph;
}

// The text body[from, to), which holds no "<": a run of spaces keeps its first as
// a space (the byte before a run is never a space) and gives a non-breaking space
// for each later one; a CR breaks the paragraph unless the byte of the body
// before it is a ">", of a tag or not.
inline std::string Prose(std::string_view body, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    switch (body[i]) {
      case ' ': {
        std::size_t runEnd = std::min(body.find_first_not_of(' ', i), to);
        out += ' ';
        for (std::size_t later = i + 1; later < runEnd; ++later) {
          out += "&nbsp;";
        }
        i = runEnd - 1;
        break;
      }
      case '\t': out += "&nbsp;&nbsp;&nbsp;&nbsp;"; break;
      case '\n': break;
      case '\r':
        if (i == 0 || body[i - 1] != '>') {
          out += CloseParagraph + OpenParagraph;
        }
        break;
      default: out += body[i]; break;
    }
  }
  return out;
}

// The page body for the body text, the article's bytes from where its body
// begins up to its first byte 26: text and tags in turn, each "<" closing the
// paragraph and the next ">" ending the tag. A tag still open at the end of the
// text is dropped.
inline std::string Body(std::string_view body) {
  constexpr std::size_t none = std::string_view::npos;
  std::string out;
  std::size_t at = 0;
  for (;;) {
    std::size_t open = body.find('<', at);
    out += Prose(body, at, open == none ? body.size() : open);
    if (open == none) {
      return out;
    }
    out += CloseParagraph;
    std::size_t close = body.find('>', open + 1);
    if (close == none) {
      return out;
    }
    out += FinishedTag(Cut(std::string(body.substr(open + 1, close - open - 1))));
    at = close + 1;
  }
}

struct Article {
  std::string title;
  std::string page;
};

// The title and the whole page of an article with these bytes, whose file name
// has the stem given. With a title block the body begins after its two lines;
// without one, at the article's first byte.
inline Article ArticleFor(std::string_view data, const std::string& nameStem) {
  ArticleReader reader{data};
  std::string first = reader.CheckedLine();
  std::string second = reader.CheckedLine();
  bool titled = HasAny(second, {"---", "***", "+++", "+-+", "*-*", "*+*"});
  std::string_view body = data.substr(titled ? reader.at : 0);
  body = body.substr(0, body.find('\x1A'));
  std::string title = titled ? first : nameStem;
  return {title, Header(title) + OpenParagraph + Body(body) + CloseParagraph + PageEnd};
}

// The index of a site whose articles have these page names and titles, in order.
inline std::string IndexPage(std::initializer_list<std::pair<std::string, std::string>> entries) {
  std::string lines;
  for (const auto& [pageName, title] : entries) {
    lines += Line(Cut(R"(<a href=")" + pageName + R"(" target="_self">)" + title + "</a><br>"));
  }
  return Header("Seznam Clanku") + OpenParagraph + lines + CloseParagraph + PageEnd;
}

// ---- Files ------------------------------------------------------------------------

inline void WriteWhole(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Expect(file != nullptr, "cannot write a work file");
  Expect(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(), "short write to a work file");
  std::fclose(file);
}

inline std::string ReadWhole(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  Expect(file != nullptr, "cannot read a work file");
  std::string bytes;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) {
    bytes.append(buffer, got);
  }
  std::fclose(file);
  return bytes;
}

// A fresh folder under TMPDIR for one fuzzing process.
inline std::string MakeWorkFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/txtsite-fuzz-XXXXXX";
  Expect(mkdtemp(pattern.data()) != nullptr, "mkdtemp failed");
  return pattern;
}

}  // namespace txtsite::fuzz
