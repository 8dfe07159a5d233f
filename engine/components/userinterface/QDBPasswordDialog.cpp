#include "engine/components/userinterface/QDBPasswordDialog.h"

#include "engine/components/userinterface/QDBUserInterface.h"

namespace qdb {

bool ShowPasswordDialog(std::string& Password, const std::string& Name) {
  std::string typed;  // the prompt opens with an empty box
  if (!UserInterface().PromptPassword(Name, typed)) return false;
  Password = typed;
  return true;
}

}  // namespace qdb
