// Picture collector and copier: every non-article file goes to OBRAZKY in upper case.
#include "pictures/pictures.h"

#include "io/binary_file.h"
#include "io/directory.h"
#include "run/checked.h"
#include "run/run.h"

namespace txtsite {

namespace {

unsigned char CopyBuffer[CopyBlockSize];  // the one buffer every copy goes through

std::string_view ExtensionOf(std::string_view name) {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    return {};
  }
  return name.substr(dot + 1, 3);
}

[[noreturn]] void StopCopy(const Str255& upperPath, BinaryFile& source, BinaryFile& target) {
  TextWriteLine(ConsoleOut, {"Chyba pri kopirovani souboru ", StrView(upperPath)});
  BinaryClose(source);
  TakeIoError();
  BinaryClose(target);
  TakeIoError();
  StopRun();
}

}  // namespace

void CollectPictures() {
  Str255 folder = StrJoin({StrView(OutputDir), "\\OBRAZKY"});
  StartSourceWalk("\\*.*");
  while (SearchStatus == 0) {
    Str255 extension = StrJoin({ExtensionOf(StrView(Search.Name))});
    StrUpperCase(extension);
    if (StrView(extension) != "TXT") {
      CopyToPictureFolder(StrJoin({StrView(SourceDir), "\\", StrView(Search.Name)}), folder);
    }
    FindNextEntry(Search);
  }
  RequireWalkEnded();
}

void CopyToPictureFolder(const Str255& sourcePath, const Str255& folder) {
  Str255 upperPath = sourcePath;
  StrUpperCase(upperPath);
  if (ContainsAny(StrView(upperPath), {".TXT", ".HTM"})) {
    return;
  }
  // The source is opened under its real name: where names are matched with
  // regard to case the upper-cased path would not find it.
  BinaryFile source;
  BinaryOpenRead(source, sourcePath);
  StopIfFailed({"Nelze otevrit soubor ", StrView(upperPath)});
  std::string_view targetName = StrView(upperPath);
  targetName = targetName.substr(targetName.find_last_of('\\') + 1);
  Str255 targetPath = StrJoin({StrView(folder), "\\", targetName});
  BinaryFile target;
  BinaryCreate(target, targetPath);
  StopIfFailed({"Nelze zalozit soubor ", StrView(targetPath)});
  for (;;) {
    std::uint16_t read = BinaryReadBlock(source, CopyBuffer, CopyBlockSize);
    // A failed read would otherwise end the copy like the end of the file and
    // leave a cut copy that passes for a good one.
    if (TakeIoError() != 0) {
      StopCopy(upperPath, source, target);
    }
    std::uint16_t written = BinaryWriteBlock(target, CopyBuffer, read);
    if (written != read) {
      TakeIoError();
      StopCopy(upperPath, source, target);
    }
    if (read == 0) {
      break;
    }
  }
  BinaryClose(source);
  std::uint16_t sourceClose = TakeIoError();
  BinaryClose(target);
  std::uint16_t targetClose = TakeIoError();
  // A failed close may mean the copy never reached the disk.
  if (sourceClose != 0 || targetClose != 0) {
    StopWithMessage({"Chyba pri kopirovani souboru ", StrView(upperPath)});
  }
}

}  // namespace txtsite
