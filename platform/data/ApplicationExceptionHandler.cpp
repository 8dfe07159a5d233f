/*
 * Routes an exception to the one handler kept for the whole process, or prints its message while
 * that handler is empty.
 */
#include "platform/data/ApplicationExceptionHandler.h"

#include <cstdio>

namespace plat {

namespace {

// Built on first use, so other static objects may already set it.
TApplicationExceptionHandler& CurrentHandler() {
  static TApplicationExceptionHandler handler;
  return handler;
}

}  // namespace

void SetApplicationExceptionHandler(TApplicationExceptionHandler Handler) { CurrentHandler() = std::move(Handler); }

void HandleApplicationException(TComponent* Sender, const std::exception& Error) {
  if (CurrentHandler())
    CurrentHandler()(Sender, Error);
  else
    std::fprintf(stderr, "%s\n", Error.what());
}

}  // namespace plat
