#pragma once
// PowerCutRecorder: records the calls that change the files of one folder (writes,
// truncations, syncs, renames, removals) while it lives, and gives back what the folder
// would hold had the power failed after any number of them: of the folder, the names of
// its last sync; of each file, the content of its last sync, and of what was written
// after it, as the cut's kind says:
//   Dropped  nothing (the disk kept none of it);
//   Torn     nothing but the last call, when it was a write: of that, the bytes before
//            a 512-byte boundary of the file drawn from the seed;
//   Subset   each unsynced write or truncation drawn from the seed (in order), and the
//            last call's write torn as above.
// Files that existed when recording began count as synced; descriptors opened before
// it began are recorded too.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/FileFaults.h"

namespace qdb::test {

class PowerCutRecorder : public FileFaults {
public:
  explicit PowerCutRecorder(std::string Folder);

  // The number of changing calls recorded so far.
  std::size_t Calls() const { return FSteps.size(); }
  enum class Cut { Dropped, Torn, Subset };
  // The folder's files (name to content) after a power cut once Calls calls were made.
  std::map<std::string, std::string> FilesAfterCut(std::size_t Calls, Cut Kind = Cut::Dropped,
                                                   unsigned Seed = 0) const;

  int Open(const char* Path, int Flags, mode_t Mode) override;
  int Close(int Descriptor) override;
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override;
  int FTruncate(int Descriptor, off_t Length) override;
  int FDataSync(int Descriptor) override;
  int FSync(int Descriptor) override;
  int Unlink(const char* Path) override;
  int Rename(const char* OldPath, const char* NewPath) override;
  int RenameNoReplace(const char* OldPath, const char* NewPath) override;
  int Link(const char* OldPath, const char* NewPath) override;

private:
  // The folder as the disk and as the running system see it.
  struct TModel {
    // A write (Bytes at Offset) or a truncation (to Offset, Truncation set).
    struct TChange {
      off_t Offset = 0;
      std::string Bytes;
      bool Truncation = false;
    };
    struct TFile {
      std::string Written;
      std::string Synced;
      std::vector<TChange> Unsynced;
    };
    std::vector<TFile> Files;
    std::map<std::string, std::size_t> Names;        // name to file, as the system sees it
    std::map<std::string, std::size_t> SyncedNames;  // as the disk has them
  };
  using TStep = std::function<void(TModel&)>;

  bool InFolder(const std::string& Path, std::string& Name) const;
  std::map<int, std::size_t>::const_iterator FindDescriptor(int Descriptor);
  // Applies the step to the running model and keeps it for the replays.
  void Record(TStep Step);
  void RecordChange(std::size_t File, TModel::TChange Change);
  static void Apply(std::string& Content, const TModel::TChange& Change);
  // A name the running model may have to forget or give another file.
  void RecordRename(const char* OldPath, const char* NewPath, bool KeepOld);

  std::string FFolder;
  TModel FStart;
  TModel FLive;
  std::vector<TStep> FSteps;
  // The file each step wrote or truncated, kFolder for the other steps.
  std::vector<std::size_t> FStepFiles;
  // Descriptor to the model's file, or kFolder for the folder itself.
  static constexpr std::size_t kFolder = static_cast<std::size_t>(-1);
  std::map<int, std::size_t> FDescriptors;
};

}  // namespace qdb::test
