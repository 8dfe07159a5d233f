/*
 * Models a folder in memory to tell which files a power cut would leave there. The overridden
 * calls go to FileFaults first, and a successful change inside the folder becomes a step, applied
 * at once to FLive and kept in FSteps. FilesAfterCut replays the first steps on a copy of FStart,
 * so a step may depend only on the model passed to it and on values it captured. Names and
 * descriptors lead to an index in Files, which stays valid because entries are added but never
 * removed.
 */
#include "tests/support/PowerCutRecorder.h"

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace qdb::test {

PowerCutRecorder::PowerCutRecorder(std::string Folder) : FFolder(std::move(Folder)) {
  for (const auto& entry : std::filesystem::directory_iterator(FFolder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The size is read before the push_back below, so it is the index the new entry gets.
    FStart.Names[entry.path().filename().string()] = FStart.Files.size();
    FStart.Files.push_back({bytes, bytes, {}});
  }
  FStart.SyncedNames = FStart.Names;
  FLive = FStart;
}

// Compares paths by their text, without resolving links. An empty Name stands for the folder
// itself; a file in a subfolder is outside.
bool PowerCutRecorder::InFolder(const std::string& Path, std::string& Name) const {
  const std::filesystem::path path(Path);
  if (path.lexically_normal() == std::filesystem::path(FFolder).lexically_normal()) {
    Name.clear();
    return true;
  }
  if (path.parent_path().lexically_normal() != std::filesystem::path(FFolder).lexically_normal()) return false;
  Name = path.filename().string();
  return true;
}

// FSteps and FStepFiles must grow together, one entry per step; RecordChange then replaces the
// kFolder put here.
void PowerCutRecorder::Record(TStep Step) {
  Step(FLive);
  FSteps.push_back(std::move(Step));
  FStepFiles.push_back(kFolder);
}

void PowerCutRecorder::Apply(std::string& Content, const TModel::TChange& Change) {
  const auto offset = std::size_t(Change.Offset);
  if (Change.Truncation) {
    Content.resize(offset);
    return;
  }
  // A write past the end fills the gap with zeros: 3 bytes at offset 10 of a 4-byte content make
  // it 13 long, with zeros at 4 to 9.
  if (Content.size() < offset + Change.Bytes.size()) Content.resize(offset + Change.Bytes.size());
  Content.replace(offset, Change.Bytes.size(), Change.Bytes);
}

std::map<std::string, std::string> PowerCutRecorder::FilesAfterCut(std::size_t Calls, Cut Kind, unsigned Seed) const {
  TModel model = FStart;
  const std::size_t steps = std::min(Calls, FSteps.size());
  for (std::size_t i = 0; i < steps; ++i) FSteps[i](model);
  std::mt19937 random(Seed);
  std::map<std::string, std::string> files;
  // Going by the synced names leaves out a file created since the folder's last sync, and shows a
  // renamed one under its old name.
  for (const auto& [name, index] : model.SyncedNames) {
    const TModel::TFile& file = model.Files[index];
    std::string content = file.Synced;
    const std::size_t pending = file.Unsynced.size();
    // The last call wrote to this file: it is the one torn.
    const bool tornHere = Kind != Cut::Dropped && pending > 0 && steps > 0 && FStepFiles[steps - 1] == index &&
                          !file.Unsynced.back().Truncation;
    // The torn write is held back from the draw because it is applied in part below. One generator
    // serves the files in name order, so the same arguments give the same result.
    if (Kind == Cut::Subset)
      for (std::size_t i = 0; i + (tornHere ? 1 : 0) < pending; ++i)
        if (random() % 2 == 0) Apply(content, file.Unsynced[i]);
    if (tornHere) {
      TModel::TChange torn = file.Unsynced.back();
      const off_t end = torn.Offset + off_t(torn.Bytes.size());
      // The cut falls on a boundary strictly inside the write. For 1000 bytes at offset 500 the
      // end is 1500 and the boundaries are 512 and 1024, so 12 or 524 bytes are kept; 512 bytes at
      // offset 0 have no boundary inside and keep none.
      const off_t firstBoundary = (torn.Offset / 512 + 1) * 512;
      const off_t boundaries = firstBoundary < end ? (end - 1 - firstBoundary) / 512 + 1 : 0;
      const off_t kept = boundaries == 0 ? 0 : firstBoundary + off_t(random() % boundaries) * 512 - torn.Offset;
      torn.Bytes.resize(std::size_t(kept));
      Apply(content, torn);
    }
    files[name] = content;
  }
  return files;
}

void PowerCutRecorder::RecordChange(std::size_t File, TModel::TChange Change) {
  Record([File, Change](TModel& Model) {
    TModel::TFile& file = Model.Files[File];
    Apply(file.Written, Change);
    file.Unsynced.push_back(Change);
  });
  FStepFiles.back() = File;
}

// A descriptor opened before recording began is known by the name it was opened with.
std::map<int, std::size_t>::const_iterator PowerCutRecorder::FindDescriptor(int Descriptor) {
  const auto known = FDescriptors.find(Descriptor);
  if (known != FDescriptors.end()) return known;
  std::error_code error;
  const std::filesystem::path path =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(Descriptor), error);
  std::string name;
  // Returning end() makes the callers record nothing for a descriptor that is not of this folder.
  if (error || !InFolder(path.string(), name)) return FDescriptors.end();
  if (name.empty()) return FDescriptors.emplace(Descriptor, kFolder).first;
  const auto file = FLive.Names.find(name);
  if (file == FLive.Names.end()) return FDescriptors.end();
  return FDescriptors.emplace(Descriptor, file->second).first;
}

int PowerCutRecorder::Close(int Descriptor) {
  // The system may give the number out again, and a stale entry would credit later writes to the
  // wrong file.
  FDescriptors.erase(Descriptor);
  return FileFaults::Close(Descriptor);
}

int PowerCutRecorder::Open(const char* Path, int Flags, mode_t Mode) {
  const int descriptor = FileFaults::Open(Path, Flags, Mode);
  FDescriptors.erase(descriptor);
  std::string name;
  if (descriptor < 0 || !InFolder(Path, name)) return descriptor;
  if (name.empty()) {
    FDescriptors[descriptor] = kFolder;
    return descriptor;
  }
  // A new file starts with nothing synced, and its name reaches SyncedNames only with a sync of
  // the folder.
  if (FLive.Names.count(name) == 0) {
    Record([name](TModel& Model) {
      Model.Names[name] = Model.Files.size();
      Model.Files.push_back({});
    });
  } else if ((Flags & O_TRUNC) != 0) {
    RecordChange(FLive.Names.at(name), {0, {}, true});
  }
  // The name is already in FLive here, since Record applies a step before it returns.
  FDescriptors[descriptor] = FLive.Names.at(name);
  return descriptor;
}

ssize_t PowerCutRecorder::PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) {
  const ssize_t written = FileFaults::PWrite(Descriptor, Buffer, Count, Offset);
  const auto file = FindDescriptor(Descriptor);
  if (written <= 0 || file == FDescriptors.end() || file->second == kFolder) return written;
  // Only the bytes really written are recorded, copied because the replay outlives the caller's
  // buffer.
  RecordChange(file->second, {Offset, std::string(static_cast<const char*>(Buffer), std::size_t(written)), false});
  return written;
}

int PowerCutRecorder::FTruncate(int Descriptor, off_t Length) {
  const int result = FileFaults::FTruncate(Descriptor, Length);
  const auto file = FindDescriptor(Descriptor);
  if (result != 0 || file == FDescriptors.end() || file->second == kFolder) return result;
  RecordChange(file->second, {Length, {}, true});
  return result;
}

int PowerCutRecorder::FDataSync(int Descriptor) { return FSync(Descriptor); }

int PowerCutRecorder::FSync(int Descriptor) {
  const int result = FileFaults::FSync(Descriptor);
  const auto file = FindDescriptor(Descriptor);
  if (result != 0 || file == FDescriptors.end()) return result;
  // A folder sync settles names but no content; a file sync settles content but not the file's
  // name.
  if (file->second == kFolder)
    Record([](TModel& Model) { Model.SyncedNames = Model.Names; });
  else
    Record([index = file->second](TModel& Model) {
      Model.Files[index].Synced = Model.Files[index].Written;
      Model.Files[index].Unsynced.clear();
    });
  return result;
}

int PowerCutRecorder::Unlink(const char* Path) {
  const int result = FileFaults::Unlink(Path);
  std::string name;
  // Only the name goes: the entry in Files may still be reached through SyncedNames or an open
  // descriptor.
  if (result == 0 && InFolder(Path, name)) Record([name](TModel& Model) { Model.Names.erase(name); });
  return result;
}

void PowerCutRecorder::RecordRename(const char* OldPath, const char* NewPath, bool KeepOld) {
  std::string from, to;
  if (!InFolder(OldPath, from) || !InFolder(NewPath, to)) return;
  Record([from, to, KeepOld](TModel& Model) {
    const auto source = Model.Names.find(from);
    if (source == Model.Names.end()) return;
    // Both names share one index after a link, so a write through either shows in both.
    Model.Names[to] = source->second;
    if (!KeepOld) Model.Names.erase(from);
  });
}

int PowerCutRecorder::Rename(const char* OldPath, const char* NewPath) {
  const int result = FileFaults::Rename(OldPath, NewPath);
  if (result == 0) RecordRename(OldPath, NewPath, false);
  return result;
}

int PowerCutRecorder::RenameNoReplace(const char* OldPath, const char* NewPath) {
  const int result = FileFaults::RenameNoReplace(OldPath, NewPath);
  if (result == 0) RecordRename(OldPath, NewPath, false);
  return result;
}

int PowerCutRecorder::Link(const char* OldPath, const char* NewPath) {
  const int result = FileFaults::Link(OldPath, NewPath);
  if (result == 0) RecordRename(OldPath, NewPath, true);
  return result;
}

}  // namespace qdb::test
