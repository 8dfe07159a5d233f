/*
 * Keeps one process-wide vector of cipher classes behind a mutex, built on first use with Rijndael
 * already in it. Registration looks entries up by class pointer, so a known class keeps its place
 * and only its text changes; readers get a snapshot that later registrations don't alter.
 */
#include "engine/foundation/protection/CipherList.h"

#include <algorithm>
#include <mutex>

#include "engine/foundation/protection/Cipher_Rijndael.h"

namespace qdb {

namespace {

std::string DefaultName(TCipherClass CipherClass) {
  // The empty password leaves this temporary instance unkeyed. It is gone after this statement, so
  // the view relies on ClassName returning a literal.
  std::string_view name = CipherClass({}, nullptr)->ClassName();
  if (name.starts_with('T')) name.remove_prefix(1);
  const std::size_t underscore = name.find('_');
  if (underscore != std::string_view::npos) name.remove_prefix(underscore + 1);
  return std::string(name);
}

void Register(std::vector<TCipherListEntry>& Entries, TCipherClass CipherClass, std::string_view Name,
              std::string_view Description) {
  std::string text = (Name.empty() ? DefaultName(CipherClass) : std::string(Name)) + "=" + std::string(Description);
  auto listed = std::find_if(Entries.begin(), Entries.end(),
                             [&](const TCipherListEntry& entry) { return entry.Class == CipherClass; });
  if (listed != Entries.end()) {
    listed->Text = std::move(text);
  } else {
    Entries.push_back({std::move(text), CipherClass});
  }
}

struct TCipherListState {
  // Calls Register directly, since RegisterCipher would enter State() again while its static is
  // still being built. The first text is "Rijndael=".
  TCipherListState() { Register(Entries, CipherClass<TCipher_Rijndael>, {}, {}); }

  std::mutex Lock;
  std::vector<TCipherListEntry> Entries;
};

TCipherListState& State() {
  static TCipherListState state;
  return state;
}

}  // namespace

void RegisterCipher(TCipherClass CipherClass, std::string_view Name, std::string_view Description) {
  TCipherListState& state = State();
  std::lock_guard<std::mutex> guard(state.Lock);
  Register(state.Entries, CipherClass, Name, Description);
}

std::vector<TCipherListEntry> CipherList() {
  TCipherListState& state = State();
  std::lock_guard<std::mutex> guard(state.Lock);
  return state.Entries;
}

}  // namespace qdb
