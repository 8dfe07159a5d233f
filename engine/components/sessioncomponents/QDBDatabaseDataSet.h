#pragma once
// TQDBDatabaseDataSet: what a database component and its session need of an engine
// dataset (a table or a query) that uses the database.

#include <string>

namespace qdb {

class TQDBDatabaseDataSet {
public:
  virtual ~TQDBDatabaseDataSet() = default;
  // Closes the dataset and takes it off its database's list.
  virtual void Disconnect() = 0;
  virtual bool IsQuery() const = 0;
  virtual const std::string& SessionName() const = 0;
  // Through the dataset's own setter, with its checks.
  virtual void SetSessionName(const std::string& Value) = 0;
  // Stored directly, without checks.
  virtual void AssignSessionName(const std::string& Value) = 0;
};

}  // namespace qdb
