#pragma once
// Where the processes of one user find each other: the socket on which the running
// instance listens and the lock file whose holder is that instance. Both lie in the
// user's runtime folder ($XDG_RUNTIME_DIR), else in a folder of the temporary folder
// named after the user's id, which only that user may enter.

#include <optional>
#include <string>

namespace larderix {

struct TInstancePlaces {
  std::string SocketPath;
  std::string LockPath;
};

// The places of the current user; none when the fallback folder cannot be made or is
// not a folder of this user closed to everyone else (then no instance listens and none
// hands over).
std::optional<TInstancePlaces> CurrentUserInstancePlaces();

}  // namespace larderix
