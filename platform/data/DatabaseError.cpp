/*
 * Builds the text of an EDatabaseError and throws it; the formatting variant fills its template
 * first and hands the result on, so both prefix a named component alike.
 */
#include "platform/data/DatabaseError.h"

#include "platform/data/Component.h"
#include "platform/rtl/Format.h"

namespace plat {

void DatabaseError(std::string_view Message, const TComponent* Component) {
  if (Component && !Component->Name().empty())
    throw EDatabaseError(Component->Name() + ": " + std::string(Message));
  throw EDatabaseError(std::string(Message));
}

void DatabaseErrorFmt(std::string_view Template, std::initializer_list<TVarRec> Args, const TComponent* Component) {
  DatabaseError(Format(Template, Args), Component);
}

}  // namespace plat
