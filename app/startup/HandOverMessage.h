#pragma once
// The message a second start sends to the running instance: the tag 345 and the byte
// count of the path (each 32-bit little-endian), then the path as UTF-16LE without a
// terminator. The receiver answers with one byte once it has handled the message.

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QString>

namespace larderix {

constexpr std::uint32_t kHandOverTag = 345;
// A longer message is dropped unread: no path comes near it.
constexpr std::uint32_t kMaxHandOverBytes = 64 * 1024;
constexpr char kHandOverAnswer = 1;

QByteArray EncodeHandOver(const QString& Path);

// Reads one message from bytes as they arrive on a connection.
class THandOverReader {
public:
  enum class TState {
    Reading,   // more bytes are needed
    Complete,  // Path() holds the message's path
    Ignored,   // the tag is not ours; the rest is not read
    TooLong,   // the count is over the limit; the rest is not read
  };

  // Takes the bytes that belong to the message and leaves the rest in Bytes.
  TState Feed(QByteArray& Bytes);
  TState State() const { return FState; }
  // The count div 2 UTF-16 characters of a complete message (an odd last byte is
  // not part of any).
  const QString& Path() const { return FPath; }

private:
  TState FState = TState::Reading;
  std::optional<std::uint32_t> FByteCount;
  QByteArray FHeader;
  QByteArray FBody;
  QString FPath;
};

}  // namespace larderix
