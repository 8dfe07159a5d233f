#pragma once
// EDatabaseError: the dataset framework's error. Raised about a named component its
// message reads "Name: text", otherwise the text alone.

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/rtl/Exception.h"
#include "platform/rtl/VarRec.h"

namespace plat {

class TComponent;

class EDatabaseError : public Exception {
public:
  using Exception::Exception;
};

[[noreturn]] void DatabaseError(std::string_view Message, const TComponent* Component = nullptr);
[[noreturn]] void DatabaseErrorFmt(std::string_view Template, std::initializer_list<TVarRec> Args,
                                   const TComponent* Component = nullptr);

}  // namespace plat
