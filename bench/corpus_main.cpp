// txtsite_corpus: writes a benchmark corpus folder and its manifest.
//
//   txtsite_corpus --seed N --articles N --article-bytes N --pictures N
//                  --picture-bytes N --out FOLDER --manifest FILE
//
// Sizes are means: each article and picture gets between half and one and a half
// times as many bytes. The manifest holds one line per file with the sizes that
// the floor program needs to do txtsite's I/O without converting anything:
//   index HEAD TAIL
//   article NAME SIZE TITLED PROBE_END PAGE_SIZE INDEX_LINE
//   picture NAME SIZE
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "corpus.h"

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::cerr << "txtsite_corpus: cannot write " << path << "\n";
    std::exit(2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options = {
      {"--seed", "1"},      {"--articles", "200"},        {"--article-bytes", "10000"},
      {"--pictures", "40"}, {"--picture-bytes", "20000"}, {"--out", ""},
      {"--manifest", ""}};
  for (int i = 1; i + 1 < argc; i += 2) {
    if (options.count(argv[i]) == 0) {
      std::cerr << "txtsite_corpus: unknown option " << argv[i] << "\n";
      return 2;
    }
    options[argv[i]] = argv[i + 1];
  }
  if (argc % 2 == 0 || options["--out"].empty() || options["--manifest"].empty()) {
    std::cerr << "usage: txtsite_corpus --out FOLDER --manifest FILE [--seed N] [--articles N]\n"
                 "       [--article-bytes N] [--pictures N] [--picture-bytes N]\n";
    return 2;
  }
  auto number = [&](const char* key) { return std::stoull(options[key]); };
  std::filesystem::path folder = options["--out"];
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);

  bench::Random random = bench::SeedRandom(number("--seed"));
  std::vector<bench::Attachment> pictures =
      bench::MakeAttachments(random, number("--pictures"), number("--picture-bytes"));
  std::ofstream manifest(options["--manifest"], std::ios::binary | std::ios::trunc);
  manifest << "index " << bench::IndexHeadSize() << " " << bench::IndexTailSize() << "\n";

  std::size_t meanArticle = number("--article-bytes");
  for (std::size_t i = 0, n = number("--articles"); i < n; ++i) {
    char name[32];
    // Some names in upper case: the walk matches "*.TXT" in either case.
    std::snprintf(name, sizeof(name), i % 4 == 3 ? "CLANEK%04zu.TXT" : "clanek%04zu.txt", i);
    std::size_t target = meanArticle / 2 + bench::Below(random, meanArticle + 1);
    bench::Article article = bench::MakeArticle(random, name, target, pictures);
    WriteFile(folder / name, article.bytes);
    manifest << "article " << article.name << " " << article.bytes.size() << " " << article.titled << " "
             << article.probeEnd << " " << bench::PageSize(article) << " " << bench::IndexLineSize(article)
             << "\n";
  }
  for (const bench::Attachment& picture : pictures) {
    WriteFile(folder / picture.name, bench::MakePictureBytes(random, picture.size));
    manifest << "picture " << picture.name << " " << picture.size << "\n";
  }
  if (!manifest) {
    std::cerr << "txtsite_corpus: cannot write the manifest\n";
    return 2;
  }
  return 0;
}
