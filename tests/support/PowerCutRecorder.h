#pragma once
// PowerCutRecorder: records the calls that change the files of one folder (writes,
// truncations, syncs, renames, removals) while it lives, and gives back what the folder
// would hold had the power failed after any number of them: of each file, the content
// of its last sync (what was written after it is lost), and of the folder, the names of
// its last sync. Files that existed when recording began count as synced.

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
  // The folder's files (name to content) after a power cut once Calls calls were made.
  std::map<std::string, std::string> FilesAfterCut(std::size_t Calls) const;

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
    struct TFile {
      std::string Written;
      std::string Synced;
    };
    std::vector<TFile> Files;
    std::map<std::string, std::size_t> Names;        // name to file, as the system sees it
    std::map<std::string, std::size_t> SyncedNames;  // as the disk has them
  };
  using TStep = std::function<void(TModel&)>;

  bool InFolder(const std::string& Path, std::string& Name) const;
  // Applies the step to the running model and keeps it for the replays.
  void Record(TStep Step);
  // A name the running model may have to forget or give another file.
  void RecordRename(const char* OldPath, const char* NewPath, bool KeepOld);

  std::string FFolder;
  TModel FStart;
  TModel FLive;
  std::vector<TStep> FSteps;
  // Descriptor to the model's file, or kFolder for the folder itself.
  static constexpr std::size_t kFolder = static_cast<std::size_t>(-1);
  std::map<int, std::size_t> FDescriptors;
};

}  // namespace qdb::test
