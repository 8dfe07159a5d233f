#pragma once
// The application object's handler for an exception that a component catches and
// cannot pass on (a dataset's InternalHandleException). The application sets its own;
// until then the message goes to standard error.

#include <exception>
#include <functional>

namespace plat {

class TComponent;

using TApplicationExceptionHandler = std::function<void(TComponent* Sender, const std::exception& Error)>;

// An empty handler puts the default back.
void SetApplicationExceptionHandler(TApplicationExceptionHandler Handler);
void HandleApplicationException(TComponent* Sender, const std::exception& Error);

}  // namespace plat
