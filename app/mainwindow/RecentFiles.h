#pragma once
// TRecentFiles: the recently closed books, most recent first, at most five. Paths
// compare exactly: two spellings that differ in letter case are two books.

#include <string>
#include <vector>

namespace larderix {

class TRecentFiles {
public:
  static constexpr std::size_t kMaxCount = 5;

  // Puts Path at the top; a path already listed moves up, the oldest beyond the
  // limit drops out.
  void Add(const std::string& Path);
  void Remove(const std::string& Path);
  const std::vector<std::string>& Items() const { return FItems; }

  // The list as the settings keep it: a string list's delimited text.
  std::string DelimitedText() const;
  // Replaces the list with the paths of a delimited text, keeping the first five
  // distinct ones.
  void SetDelimitedText(const std::string& Text);

private:
  std::vector<std::string> FItems;
};

// Text shown as a menu caption with every "&" doubled, so that Qt shows it as it is
// and takes no letter of it for a mnemonic.
std::string MenuCaptionText(const std::string& Text);

}  // namespace larderix
