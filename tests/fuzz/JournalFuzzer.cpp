// The fuzz program over the rollback journal beside a marked file (libFuzzer): each
// input is a journal, its first byte picking the plain or the encrypted file and
// whether its CRCs are made right again (JournalFuzzTarget::JournalOfFuzzInput). A
// fault of the target, as the seeded test of the ordinary run judges it, stops the
// program with the input kept, as a crash does.
//
// The marked files are made at the start, or, with QDB_JOURNAL_FILES naming a folder,
// taken from there (made and kept there the first time), so that the inputs found in
// one run mean the same in the next: an encrypted file's keys are drawn anew for each
// file. QDB_JOURNAL_CORPUS names a folder to write a corpus to start from into: the
// journals each marked file was left with (see README).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/engine/storage/disk/DiskFileHelpers.h"
#include "tests/engine/storage/disk/JournalFuzzTarget.h"
#include "tests/support/TempDir.h"

namespace {

struct TTargets {
  qdb::test::TempDir PlainFolder;
  qdb::test::TempDir EncryptedFolder;
  qdb::test::JournalFuzzTarget Plain{PlainFolder.Path(), ""};
  qdb::test::JournalFuzzTarget Encrypted{EncryptedFolder.Path(), "fuzz key"};
};

// Made once, before the first input; its folders go at the program's end.
TTargets* Targets = nullptr;

// Takes the target's marked file and journal from Folder, or keeps them there.
void KeepMarkedFile(qdb::test::JournalFuzzTarget& Target, const std::string& Folder, const std::string& Name) {
  const std::string file = Folder + "/" + Name + ".qdb", journal = file + "-journal";
  if (std::filesystem::exists(file) && std::filesystem::exists(journal)) {
    Target.UseMarkedFile(qdb::test::FileBytes(file), qdb::test::FileBytes(journal));
    return;
  }
  qdb::test::WriteFileBytes(file, Target.HotFile());
  qdb::test::WriteFileBytes(journal, Target.HotJournal());
}

void WriteCorpus(const std::string& Folder) {
  for (int first = 0; first < 4; ++first) {
    const std::string& journal = (first & 2) != 0 ? Targets->Encrypted.HotJournal() : Targets->Plain.HotJournal();
    std::ofstream(Folder + "/marked-" + std::to_string(first), std::ios::binary) << char(first) << journal;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static TTargets targets;
  Targets = &targets;
  if (const char* files = std::getenv("QDB_JOURNAL_FILES")) {
    KeepMarkedFile(targets.Plain, files, "plain");
    KeepMarkedFile(targets.Encrypted, files, "encrypted");
  }
  if (const char* corpus = std::getenv("QDB_JOURNAL_CORPUS")) WriteCorpus(corpus);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  bool encrypted = false;
  const std::string journal = qdb::test::JournalFuzzTarget::JournalOfFuzzInput(Data, Size, encrypted);
  const auto result = (encrypted ? Targets->Encrypted : Targets->Plain).Run(journal);
  if (result.Outcome == qdb::test::JournalFuzzTarget::TOutcome::Fault) {
    std::fprintf(stderr, "journal fault: %s\n", result.Fault.c_str());
    std::abort();
  }
  return 0;
}
