// The set-up of a run: the arguments, the two folders from them, the output folders.
#include "run/setup.h"

#include "io/directory.h"
#include "io/os_path.h"
#include "io/text_stream.h"
#include "platform/platform.h"
#include "run/checked.h"
#include "run/run.h"

namespace txtsite {

constinit ArgumentList Arguments = {0, {}, {}};

namespace {

void TrimOneSeparator(Str255& dir) {
  if (dir.Length > 0 && dir.Bytes[dir.Length - 1] == '\\') {
    --dir.Length;
  }
}

}  // namespace

void TakeArguments(const std::vector<std::string>& words) {
  Arguments = ArgumentList{words.size(), {}, {}};
  if (words.size() >= 1) {
    StrAssign(Arguments.First, words[0]);
  }
  if (words.size() >= 2) {
    StrAssign(Arguments.Second, words[1]);
  }
}

void PrepareRun() {
  TextWriteLine(ConsoleOut, {});
  TextWriteLine(ConsoleOut, {"Prevodnik TXT do HTML - vytvareni clanku"});
  TextWriteLine(ConsoleOut, {});

  SourceDir = Arguments.Count == 0 ? CurrentDirectory() : Arguments.First;
  OutputDir = Arguments.Count < 2 ? SourceDir : Arguments.Second;
  // An empty folder would list and write at the root: an unset variable in a
  // script, or a current directory that is gone, must not publish "/" into itself.
  if (SourceDir.Length == 0 || OutputDir.Length == 0) {
    StopPathMissing("");
  }
  if (Arguments.Count >= 2) {
    MakeDirQuiet(OutputDir);
  }

  RequireDirectory(SourceDir);

  Str255 pictures = StrJoin({StrView(OutputDir), "\\OBRAZKY"});
  MakeDirQuiet(pictures);
  // A folder published in place may bring its own OBRAZKY, a link into another
  // folder of the user's: the copies would write over the pictures there.
  if (!platform::OsFolderStaysInside(OsPathOf(pictures).Text)) {
    StopWithMessage({"Nelze zalozit soubor ", StrView(pictures)});
  }
  // Pages name the folder "obrazky/" and "Obrazky\"; where names are matched
  // with regard to case those spellings need links of their own to meet it. An
  // entry of that name that is not the folder would show other pictures.
  for (std::string_view spelling : {"\\obrazky", "\\Obrazky"}) {
    Str255 alias = StrJoin({StrView(OutputDir), spelling});
    if (!platform::OsCreateFolderAlias(OsPathOf(alias).Text, "OBRAZKY")) {
      StopWithMessage({"Nelze zalozit soubor ", StrView(alias)});
    }
  }

  TrimOneSeparator(SourceDir);
  TrimOneSeparator(OutputDir);
}

void MakeDirQuiet(const Str255& path) {
  MakeDirectory(path);
  TakeIoError();
}

void RequireDirectory(const Str255& path) {
  TestDirectory(path);
  if (TakeIoError() != 0) {
    StopPathMissing(StrView(path));
  }
}

}  // namespace txtsite
