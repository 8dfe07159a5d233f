#include "tests/support/PowerCutRecorder.h"

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qdb::test {

PowerCutRecorder::PowerCutRecorder(std::string Folder) : FFolder(std::move(Folder)) {
  for (const auto& entry : std::filesystem::directory_iterator(FFolder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    FStart.Names[entry.path().filename().string()] = FStart.Files.size();
    FStart.Files.push_back({bytes, bytes});
  }
  FStart.SyncedNames = FStart.Names;
  FLive = FStart;
}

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

void PowerCutRecorder::Record(TStep Step) {
  Step(FLive);
  FSteps.push_back(std::move(Step));
}

std::map<std::string, std::string> PowerCutRecorder::FilesAfterCut(std::size_t Calls) const {
  TModel model = FStart;
  for (std::size_t i = 0; i < Calls && i < FSteps.size(); ++i) FSteps[i](model);
  std::map<std::string, std::string> files;
  for (const auto& [name, file] : model.SyncedNames) files[name] = model.Files[file].Synced;
  return files;
}

int PowerCutRecorder::Close(int Descriptor) {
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
  if (FLive.Names.count(name) == 0) {
    Record([name](TModel& Model) {
      Model.Names[name] = Model.Files.size();
      Model.Files.push_back({});
    });
  } else if ((Flags & O_TRUNC) != 0) {
    Record([name](TModel& Model) { Model.Files[Model.Names.at(name)].Written.clear(); });
  }
  FDescriptors[descriptor] = FLive.Names.at(name);
  return descriptor;
}

ssize_t PowerCutRecorder::PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) {
  const ssize_t written = FileFaults::PWrite(Descriptor, Buffer, Count, Offset);
  const auto file = FDescriptors.find(Descriptor);
  if (written <= 0 || file == FDescriptors.end() || file->second == kFolder) return written;
  const std::string bytes(static_cast<const char*>(Buffer), static_cast<std::size_t>(written));
  Record([index = file->second, bytes, Offset](TModel& Model) {
    std::string& content = Model.Files[index].Written;
    if (content.size() < std::size_t(Offset) + bytes.size()) content.resize(std::size_t(Offset) + bytes.size());
    content.replace(std::size_t(Offset), bytes.size(), bytes);
  });
  return written;
}

int PowerCutRecorder::FTruncate(int Descriptor, off_t Length) {
  const int result = FileFaults::FTruncate(Descriptor, Length);
  const auto file = FDescriptors.find(Descriptor);
  if (result != 0 || file == FDescriptors.end() || file->second == kFolder) return result;
  Record([index = file->second, Length](TModel& Model) { Model.Files[index].Written.resize(std::size_t(Length)); });
  return result;
}

int PowerCutRecorder::FDataSync(int Descriptor) { return FSync(Descriptor); }

int PowerCutRecorder::FSync(int Descriptor) {
  const int result = FileFaults::FSync(Descriptor);
  const auto file = FDescriptors.find(Descriptor);
  if (result != 0 || file == FDescriptors.end()) return result;
  if (file->second == kFolder)
    Record([](TModel& Model) { Model.SyncedNames = Model.Names; });
  else
    Record([index = file->second](TModel& Model) { Model.Files[index].Synced = Model.Files[index].Written; });
  return result;
}

int PowerCutRecorder::Unlink(const char* Path) {
  const int result = FileFaults::Unlink(Path);
  std::string name;
  if (result == 0 && InFolder(Path, name)) Record([name](TModel& Model) { Model.Names.erase(name); });
  return result;
}

void PowerCutRecorder::RecordRename(const char* OldPath, const char* NewPath, bool KeepOld) {
  std::string from, to;
  if (!InFolder(OldPath, from) || !InFolder(NewPath, to)) return;
  Record([from, to, KeepOld](TModel& Model) {
    const auto source = Model.Names.find(from);
    if (source == Model.Names.end()) return;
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
