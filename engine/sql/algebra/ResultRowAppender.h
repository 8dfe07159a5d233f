#pragma once
// TQDBResultRowAppender: appends rows to an operator's temporary result table straight
// through its cursor: each row is built in one record buffer of its own and posted by
// the cursor, without the dataset's insert, post and record buffer ring. A temporary
// table with nothing to keep beside its records (no index, large object or
// auto-increment field) takes the row straight into its record store. The dataset
// does not see the rows until it is positioned again (First).

#include <cstdint>

namespace qdb {

class TQDBCursor;
class TQDBTable;
class TQDBTemporaryTableData;

class TQDBResultRowAppender {
public:
  explicit TQDBResultRowAppender(TQDBTable& Table);
  ~TQDBResultRowAppender();
  TQDBResultRowAppender(const TQDBResultRowAppender&) = delete;
  TQDBResultRowAppender& operator=(const TQDBResultRowAppender&) = delete;

  // Starts a row with every field null; the cursor's current record is the row until
  // Append, so that values are copied and set into it.
  TQDBCursor& BeginRow();
  // Stores the row; the cursor's refusal is raised as its engine error.
  void Append();
  std::uint8_t* Row() const { return FRow; }

private:
  TQDBCursor& FCursor;
  std::uint8_t* FRow = nullptr;
  std::uint8_t* FPreviousRecord = nullptr;
  TQDBTemporaryTableData* FPlainTable = nullptr;
};

}  // namespace qdb
