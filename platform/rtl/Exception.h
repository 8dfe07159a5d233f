#pragma once
// The root of every exception the project raises. Like the original platform's
// exception it holds a message that handlers may read and replace.

#include <exception>
#include <string>

namespace plat {

class Exception : public std::exception {
public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}

  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string message) { FMessage = std::move(message); }

  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

// A text that cannot be converted: a bad number or date, or a format template whose
// arguments don't fit it.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// Integer arithmetic whose result does not fit its type.
class EIntOverflow : public Exception {
public:
  EIntOverflow() : Exception("Integer overflow") {}
};

// An integer division by zero.
class EDivByZero : public Exception {
public:
  EDivByZero() : Exception("Division by zero") {}
};

// A real that has no value of the kind asked for: NaN, an infinity, or out of range;
// also 0/0 and infinity minus infinity.
class EInvalidOp : public Exception {
public:
  EInvalidOp() : Exception("Invalid floating point operation") {}
};

// A real divided by zero.
class EZeroDivide : public Exception {
public:
  EZeroDivide() : Exception("Floating point division by zero") {}
};

// A real result too large for its type.
class EOverflow : public Exception {
public:
  EOverflow() : Exception("Floating point overflow") {}
};

// A position outside a list.
class EListError : public Exception {
public:
  explicit EListError(long long Index) : Exception("List index out of bounds (" + std::to_string(Index) + ")") {}
};

// An object handed where another class was expected.
class EInvalidCast : public Exception {
public:
  EInvalidCast() : Exception("Invalid class typecast") {}
};

}  // namespace plat
