#pragma once
// The password prompt of a database component (caption "Database authentication",
// client area 216 x 118, "Password:", "OK", "Cancel"), drawn by the user interface.

#include <string>

namespace qdb {

// Asks for the password of the database shown as Name: OK stores the text typed (an
// empty one too) in Password and answers true; Cancel leaves Password and answers
// false.
bool ShowPasswordDialog(std::string& Password, const std::string& Name);

}  // namespace qdb
