// Benchmark corpus: reproducible prose-like articles and random-byte pictures,
// and the sizes of what the converter makes of them.
//
// The sizes are worked out from the page format, not taken from a run, so that
// the floor program can do the same amount of I/O without converting anything,
// and so that a run of txtsite can be checked against them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// xoshiro256** seeded through splitmix64: the same seed gives the same corpus
// on every machine and with every standard library.
struct Random {
  std::uint64_t state[4];
};
Random SeedRandom(std::uint64_t seed);
std::uint64_t NextRandom(Random& random);
// A number in [0, bound), bound > 0.
std::uint64_t Below(Random& random, std::uint64_t bound);
// True with the given chance in percent.
bool Chance(Random& random, unsigned percent);

// A file the articles may refer to in a tag.
struct Attachment {
  std::string name;  // as it stands in the folder, e.g. foto0007.jpg
  std::size_t size;  // bytes
};

struct Article {
  std::string name;       // e.g. clanek0003.txt
  std::string bytes;      // the whole file: CR LF line ends, windows-1250 letters
  bool titled;            // begins with a title line and a marker line
  std::string title;      // the page title: the title line, or the name up to "."
  std::size_t bodyStart;  // offset of the first byte the converter reads
  std::size_t probeEnd;   // offset just past the second line's end: what the title test reads
};

// The attachments that the articles of a corpus may name; every fifth one is no
// picture, so that its tag becomes a link.
std::vector<Attachment> MakeAttachments(Random& random, std::size_t count, std::size_t meanSize);

// One article of about targetSize bytes (at least a few lines), naming some of
// the attachments in tags. Half of the articles carry a title block.
Article MakeArticle(Random& random, const std::string& name, std::size_t targetSize,
                    const std::vector<Attachment>& attachments);

// Random bytes for a picture.
std::string MakePictureBytes(Random& random, std::size_t size);

// Bytes of the page made from the article: the header, the body and the end.
std::size_t PageSize(const Article& article);

// Bytes of the article's line in index.htm, line end included.
std::size_t IndexLineSize(const Article& article);

// Bytes of index.htm before the first index line, and after the last one.
std::size_t IndexHeadSize();
std::size_t IndexTailSize();

}  // namespace bench
