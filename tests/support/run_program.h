// Running the built program as a child process and reading what it left.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace txtsite::test {

struct ProgramResult {
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
  int status;       // exit status, or 128 + signal when killed
};

// The program under test: TXTSITE_PROGRAM from the environment, else the path the
// build put in TXTSITE_DEFAULT_PROGRAM. TXTSITE_WRAPPER (e.g. "wine") goes first.
std::vector<std::string> ProgramCommand();

// Runs command + args in cwd with no standard input. inChild runs in the child
// just before exec (for limits and closed descriptors).
ProgramResult RunProgram(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                         const std::function<void()>& inChild = nullptr);

// The same with standard output on a pseudo-terminal in raw mode: out holds the
// bytes the terminal received.
ProgramResult RunProgramOnTerminal(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                                   const std::function<void()>& inChild = nullptr);

// In a child: enters a user and mount namespace of its own, where it may change
// what it sees mounted. False where the machine allows no such thing.
bool EnterPrivateMounts();

// In a child: every write outside folder fails from now on (the root mount is
// read-only, folder is bound onto itself and stays writable), so a run that
// strays cannot change the machine the tests run on. The current directory is
// entered again through the new mounts. Where no namespace can be had, nothing
// changes.
void KeepWritesBelow(const std::filesystem::path& folder);

// A fresh, empty directory under the system's temp folder, removed by RemoveTree.
std::filesystem::path MakeTempDir(const std::string& label);
void RemoveTree(const std::filesystem::path& dir);

std::string ReadFileBytes(const std::filesystem::path& file);
void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes);

// Every entry below root, by relative path: a file's bytes, "<dir>" for a
// directory, "<link>target" for a symbolic link. Files named .gitkeep are left out.
std::map<std::string, std::string> SnapshotTree(const std::filesystem::path& root);

// Adds a test failure for every entry missing from got, differing, or not in want.
void ExpectSameTree(const std::map<std::string, std::string>& want,
                    const std::map<std::string, std::string>& got);

// Copies a fixture tree (links as links); .gitkeep files are not copied.
void CopyTree(const std::filesystem::path& from, const std::filesystem::path& to);

// Shows bytes readably in a failure message: CR, LF, TAB and non-ASCII escaped.
std::string Printable(const std::string& bytes);

}  // namespace txtsite::test
