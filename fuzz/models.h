// Models for the fuzz targets: how an article's bytes are read and what page
// they must give, written from the reading and page rules, not from the code.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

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

  // Up to 255 bytes short of a CR or LF; then the rest of the line and its end
  // (LF, CR, or CR LF) go, stopping short of a byte 26 and of the end.
  std::string Line() {
    std::string line;
    while (line.size() < 255 && at < data.size() && data[at] != '\r' && data[at] != '\n') {
      line += data[at++];
    }
    if (AtStop()) {
      return line;
    }
    for (;;) {
      char byte = data[at++];
      if (byte == '\n' || AtStop()) {
        return line;
      }
      if (byte == '\r') {
        if (data[at] == '\n') {
          ++at;
        }
        return line;
      }
    }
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

inline bool HasAny(const std::string& text, std::initializer_list<const char*> needles) {
  for (const char* needle : needles) {
    if (text.find(needle) != std::string::npos) {
      return true;
    }
  }
  return false;
}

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

// The page body for the bytes from where the reader stands, up to the end or a 26.
inline std::string Body(ArticleReader& reader) {
  std::string out;
  bool inTag = false;
  std::string tag;
  unsigned char current = 0;
  for (;;) {
    unsigned char previous = current;
    current = reader.Char();
    if (current == 26) {
      return out;
    }
    if (inTag) {
      if (current == '>') {
        out += FinishedTag(tag);
        tag.clear();
        inTag = false;
      } else if (tag.size() < 255) {
        tag += static_cast<char>(current);
      }
      continue;
    }
    switch (current) {
      case '\t': out += "&nbsp;&nbsp;&nbsp;&nbsp;"; break;
      case '\r':
        if (previous != '>') {
          out += CloseParagraph + OpenParagraph;
        }
        break;
      case ' ': out += previous == ' ' ? "&nbsp;" : " "; break;
      case '<':
        out += CloseParagraph;
        inTag = true;
        break;
      case '\n': break;
      default: out += static_cast<char>(current); break;
    }
  }
}

// The whole page of an article with these bytes, whose file name has the stem given.
inline std::string ArticlePage(std::string_view data, const std::string& nameStem) {
  ArticleReader reader{data};
  std::string first = reader.CheckedLine();
  std::string second = reader.CheckedLine();
  bool titled = HasAny(second, {"---", "***", "+++", "+-+", "*-*", "*+*"});
  if (!titled) {
    reader.at = 0;  // the article is read again from its start
  }
  std::string title = titled ? first : nameStem;
  std::string body = Body(reader);
  return Header(title) + OpenParagraph + body + CloseParagraph + PageEnd;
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
