// Benchmark corpus: reproducible prose-like articles and random-byte pictures,
// and the sizes of what the converter makes of them.
#include "corpus.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace bench {

namespace {

// Takes x by reference and steps it on each call, so repeated calls on one variable give
// successive words; the additions and multiplications are meant to wrap at 64 bits.
std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// k must lie in 1 to 63, since a shift by 64 is undefined; the callers use 7 and 45.
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Words of a Czech-like prose in windows-1250, none holding "<", "*", "+" or a
// run of "-", so that no body line can pass for a title marker or open a tag.
// clang-format off
constexpr std::array<std::string_view, 48> Words = {
    "a",        "v",           "na",          "se",         "je",           "to",
    "\xe8l\xe1nek", "str\xe1nka", "obr\xe1zek", "\x9akola",  "p\xf8\xedklad", "v\xfdlet",
    "hory",     "les",         "\xf8\x65ka",  "m\xecsto",   "cesta",        "\x9eivot",
    "d\xf9m",   "zahrada",     "\xe8\x61s",   "den",        "noc",          "voda",
    "kamen",    "pt\xe1k",     "strom",       "sv\xecte",   "ahoj",         "pr\xe1\x63\x65",
    "kniha",    "slovo",       "v\xe8\x65ra", "z\xedtra",   "proto",        "ale",
    "kdy\x9e",  "tak\xe9",     "jenom",       "velk\xfd",   "mal\xfd",      "nov\xfd",
    "star\xfd", "\xe8\x65sk\xfd", "\"dobr\xfd\"", "R&D",    "-",            "Brno"};
// clang-format on

constexpr std::array<std::string_view, 6> Markers = {"---", "***", "+++", "+-+", "*-*", "*+*"};

constexpr std::array<std::string_view, 6> PictureExtensions = {".BMP", ".JPG", ".GIF",
                                                               ".PNG", ".TGA", ".PCX"};

// The fixed lines of the page format, with their line ends.
constexpr std::size_t LineEnd = 2;
constexpr std::size_t OpenParagraph = 47 + LineEnd;
constexpr std::size_t CloseParagraph = 11 + LineEnd;
constexpr std::size_t PageEnd = (7 + LineEnd) + (7 + LineEnd);  // </body>, </html>
constexpr std::size_t ComposedLimit = 255;

// Applied to the text of a line before its line end is added, so a full line comes to 257 bytes.
std::size_t Cut(std::size_t n) { return std::min(n, ComposedLimit); }

// The title stands in two lines and each is cut by itself: a title of 235 bytes gives 251 in the
// first but 255, not 258, in the second.
std::size_t HeaderSize(std::size_t titleLength) {
  return (6 + LineEnd) + (6 + LineEnd) + (50 + LineEnd) + (75 + LineEnd) + (Cut(16 + titleLength) + LineEnd) +
         (7 + LineEnd) + (86 + LineEnd) + (61 + LineEnd) + (Cut(titleLength + 23) + LineEnd);
}

std::string_view Pick(Random& random, std::string_view a, std::string_view b) {
  return Below(random, 2) == 0 ? a : b;
}

// Writes 4 to 16 words, or tags in their place, with no line break, so a paragraph stays one line
// however many sentences it gets.
void AppendSentence(Random& random, std::string& out, const std::vector<Attachment>& attachments) {
  std::size_t words = 4 + Below(random, 13);
  for (std::size_t i = 0; i < words; ++i) {
    if (i > 0) {
      out += Chance(random, 8) ? ", " : " ";
    }
    // With no attachments the draw is skipped as well, so the same seed then gives different text
    // from this point on.
    if (!attachments.empty() && Chance(random, 1)) {
      const Attachment& named = attachments[Below(random, attachments.size())];
      out += "viz <" + named.name + ">";
      continue;
    }
    out += Words[Below(random, Words.size())];
  }
  // The inner Pick runs first even when "." wins, so this takes two draws every time: "." comes
  // half the time, "!" and "?" a quarter each.
  out += Pick(random, ".", Pick(random, "!", "?"));
  out += Chance(random, 20) ? "  " : " ";
}

void AppendParagraph(Random& random, std::string& out, const std::vector<Attachment>& attachments) {
  if (Chance(random, 30)) {
    out += '\t';
  }
  std::size_t sentences = 1 + Below(random, 8);
  for (std::size_t i = 0; i < sentences; ++i) {
    AppendSentence(random, out, attachments);
  }
  // The paragraph's only certain line end; a blank line and a line holding just a tag may follow,
  // so one call adds one to three line ends.
  out += "\r\n";
  if (Chance(random, 10)) {
    out += "\r\n";
  }
  if (!attachments.empty() && Chance(random, 8)) {
    out += "<" + attachments[Below(random, attachments.size())].name + ">\r\n";
  }
}

// Gives the offset just past the given number of CR LF pairs, or the whole size when there are
// fewer. For "ab\r\ncd\r\n" and 2 lines, the offset goes 0, 4, 8.
std::size_t AfterLines(const std::string& bytes, std::size_t from, int lines) {
  std::size_t at = from;
  for (int i = 0; i < lines; ++i) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      return bytes.size();
    }
    at = end + 2;
  }
  return at;
}

// What a closed tag of the body adds to the page.
std::size_t TagSize(std::string tag) {
  // Only ASCII letters change; this lets "foto0000.jpg" match the upper-case extension list.
  for (char& c : tag) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 32);
    }
  }
  bool picture = std::any_of(PictureExtensions.begin(), PictureExtensions.end(),
                             [&](std::string_view ext) { return tag.find(ext) != std::string::npos; });
  if (picture) {
    // The paragraph before the tag was counted as closed at "<", so only the reopening is added
    // here: "foto0000.jpg" gives 65 + 2 + 49 = 116.
    return Cut(47 + tag.size() + 6) + LineEnd + OpenParagraph;
  }
  // The target is cut first, then counted twice in the link, which is cut again. "priloha0004.pdf"
  // has a target of 23 and a link of 77, so 126 with the new paragraph.
  std::size_t target = Cut(8 + tag.size());  // "Obrazky\" + name
  return Cut(9 + target + 18 + target + 4) + OpenParagraph;
}

// Walks the body once as a two-state scanner, inside or outside a tag. A tag still open at the end
// adds only the paragraph close counted at its "<".
std::size_t BodySize(const std::string& bytes, std::size_t from) {
  std::size_t size = 0;
  bool inTag = false;
  std::string tag;
  unsigned char current = 0;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    // Kept up to date inside tags too, so that a CR right after a tag sees the ">" before it.
    unsigned char previous = current;
    current = static_cast<unsigned char>(bytes[i]);
    if (current == 26) {
      break;
    }
    if (inTag) {
      if (current == '>') {
        size += TagSize(tag);
        tag.clear();
        inTag = false;
      } else if (tag.size() < ComposedLimit) {
        tag += static_cast<char>(current);
      }
      continue;
    }
    switch (current) {
      case '\t': size += 24; break;
      // A line end closes and reopens the paragraph, 13 + 49 = 62 bytes, but after ">" the tag has
      // already done so. The LF of the pair adds nothing.
      case '\r': size += previous == '>' ? 0 : CloseParagraph + OpenParagraph; break;
      // The first space of a run counts 1 and each further one 6, so three spaces give 13.
      case ' ': size += previous == ' ' ? 6 : 1; break;
      case '<':
        size += CloseParagraph;
        inTag = true;
        break;
      case '\n': break;
      default: size += 1; break;
    }
  }
  return size;
}

std::string Stem(const std::string& name) { return name.substr(0, name.find('.')); }

}  // namespace

Random SeedRandom(std::uint64_t seed) {
  Random random;
  for (std::uint64_t& word : random.state) {
    word = SplitMix(seed);
  }
  return random;
}

std::uint64_t NextRandom(Random& random) {
  std::uint64_t* s = random.state;
  // The result and t must both be taken before the state is mixed, as s[1] is overwritten below.
  std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
  std::uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 45);
  return result;
}

// A bound of 0 would divide by zero. Each call takes one draw from the shared sequence, so adding,
// dropping or moving a call changes everything generated after it.
std::uint64_t Below(Random& random, std::uint64_t bound) { return NextRandom(random) % bound; }

bool Chance(Random& random, unsigned percent) { return Below(random, 100) < percent; }

std::vector<Attachment> MakeAttachments(Random& random, std::size_t count, std::size_t meanSize) {
  static constexpr std::array<const char*, 4> Kinds = {"foto%04zu.jpg", "obr%04zu.png", "Foto%04zu.GIF",
                                                       "scan%04zu.bmp"};
  std::vector<Attachment> attachments;
  for (std::size_t i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), i % 5 == 4 ? "priloha%04zu.pdf" : Kinds[i % 4], i);
    // Between half and one and a half times the mean: 500 to 1500 for a mean of 1000.
    std::size_t size = meanSize / 2 + Below(random, meanSize + 1);
    // Items 3, 10, 17 and so on are rounded down to a multiple of 2048, which makes them empty
    // when the size drawn is below that.
    if (i % 7 == 3) {
      size -= size % 2048;  // whole copy blocks, then the read that gives 0
    }
    attachments.push_back({name, size});
  }
  return attachments;
}

Article MakeArticle(Random& random, const std::string& name, std::size_t targetSize,
                    const std::vector<Attachment>& attachments) {
  Article article;
  article.name = name;
  article.titled = Chance(random, 50);
  std::string& out = article.bytes;
  if (article.titled) {
    std::size_t words = 2 + Below(random, 5);
    for (std::size_t i = 0; i < words; ++i) {
      out += i > 0 ? " " : "";
      out += Words[Below(random, Words.size())];
    }
    // Taken while out holds nothing but the title; the marker is appended next, and the line end
    // is then inserted between the two at the title's length.
    article.title = out;
    std::string_view marker = Markers[Below(random, Markers.size())];
    for (std::size_t i = 0, n = 1 + Below(random, 8); i < n; ++i) {
      out += marker;
    }
    out.insert(article.title.size(), "\r\n");
    out += "\r\n";
  } else {
    article.title = Stem(name);
  }
  std::size_t lines = 0;
  // Counts paragraphs, not line ends. The last one is never cut, so the article may run past
  // targetSize, and a tiny target still gets three.
  while (out.size() < targetSize || lines < 3) {
    AppendParagraph(random, out, attachments);
    ++lines;
  }
  // In a titled article the first two lines are the title and the marker, so the body starts where
  // the probe ends; otherwise the body starts at 0 and the probed lines belong to it.
  article.probeEnd = AfterLines(out, 0, 2);
  article.bodyStart = article.titled ? article.probeEnd : 0;
  return article;
}

std::string MakePictureBytes(Random& random, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; i += 8) {
    std::uint64_t word = NextRandom(random);
    // The last word is copied only in part when size is no multiple of 8: 20 bytes take 8, 8 and
    // 4.
    std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(8, size - i));
  }
  return bytes;
}

// BodySize counts only the paragraph changes within the text, so the first opening and the last
// closing are added here.
std::size_t PageSize(const Article& article) {
  return HeaderSize(std::min<std::size_t>(article.title.size(), 255)) + OpenParagraph +
         BodySize(article.bytes, article.bodyStart) + CloseParagraph + PageEnd;
}

// For "clanek0003.txt" with an 8-byte title: 9 + 14 + 17 + 8 + 8 = 56, and 58 with the line end.
std::size_t IndexLineSize(const Article& article) {
  std::size_t pageName = Stem(article.name).size() + 4;  // ".htm"
  return Cut(9 + pageName + 17 + article.title.size() + 8) + LineEnd;
}

std::size_t IndexHeadSize() { return HeaderSize(13) + OpenParagraph; }  // "Seznam Clanku"

std::size_t IndexTailSize() { return CloseParagraph + PageEnd; }

}  // namespace bench
