#pragma once
// The component layer's concrete cursor, made for a session and a table by storage
// code that must read a table through a cursor of its own (filling a new index).

#include <memory>
#include <string>

namespace qdb {

class TQDBBaseSession;
class TQDBCursor;

class TQDBLocalCursorFactory {
public:
  virtual ~TQDBLocalCursorFactory() = default;

  // A closed cursor working in Session on the table TableName.
  virtual std::unique_ptr<TQDBCursor> CreateLocalCursor(TQDBBaseSession& Session, const std::string& TableName) = 0;
};

// The registered factory, or nullptr. Registering nullptr takes it away again.
TQDBLocalCursorFactory* LocalCursorFactory();
void RegisterLocalCursorFactory(TQDBLocalCursorFactory* Factory);

}  // namespace qdb
