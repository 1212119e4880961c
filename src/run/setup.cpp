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
  if (Arguments.Count < 2) {
    OutputDir = SourceDir;
  } else {
    OutputDir = Arguments.Second;
    MakeDirQuiet(OutputDir);
  }

  RequireDirectory(SourceDir);

  Str255 pictures = StrJoin({StrView(OutputDir), "\\OBRAZKY"});
  MakeDirQuiet(pictures);
  // Pages name the folder "obrazky/" and "Obrazky\"; where names are matched
  // with regard to case those spellings need links of their own to meet it.
  platform::OsCreateFolderAlias(OsPathOf(StrJoin({StrView(OutputDir), "\\obrazky"})).Text, "OBRAZKY");
  platform::OsCreateFolderAlias(OsPathOf(StrJoin({StrView(OutputDir), "\\Obrazky"})).Text, "OBRAZKY");

  TrimOneSeparator(SourceDir);
  TrimOneSeparator(OutputDir);
}

void MakeDirQuiet(const Str255& path) {
  MakeDirectory(path);
  TakeIoError();
}

void RequireDirectory(const Str255& path) {
  Str255 remembered = CurrentDirectory();
  ChangeDirectory(path);
  if (TakeIoError() != 0) {
    ChangeDirectory(remembered);
    // The run stops here, so nobody else would take a failure of the change
    // back; left pending it would swallow the message that explains the stop.
    TakeIoError();
    StopWithMessage({"Zadana cesta (", StrView(path), ") neexistuje!"});
  }
  // An error from changing back stays pending for the next checked operation.
  ChangeDirectory(remembered);
}

}  // namespace txtsite
