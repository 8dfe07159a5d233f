/*
 * Builds the hand-over message and takes it apart again on the receiving side. The reader keeps
 * its state between calls, so a message may arrive in pieces of any size: first the header is
 * filled, then the body, and once a final state is reached further calls take no bytes.
 */
#include "app/startup/HandOverMessage.h"

#include <algorithm>

#include <QtEndian>

namespace larderix {

namespace {

constexpr qsizetype kHeaderBytes = 8;

template <typename T>
void AppendLittleEndian(QByteArray& Bytes, T Value) {
  char buffer[sizeof(T)];
  qToLittleEndian<T>(Value, buffer);
  Bytes.append(buffer, sizeof(T));
}

// Moves up to Wanted bytes from the front of Source to the end of Target.
void TakeBytes(QByteArray& Source, QByteArray& Target, qsizetype Wanted) {
  const qsizetype taken = std::min(Wanted, Source.size());
  Target.append(Source.constData(), taken);
  Source.remove(0, taken);
}

}  // namespace

QByteArray EncodeHandOver(const QString& Path) {
  QByteArray message;
  AppendLittleEndian<std::uint32_t>(message, kHandOverTag);
  // The count is in bytes, two for each UTF-16 unit: "ab" gives 4, and a message of 12 bytes with
  // the header.
  AppendLittleEndian<std::uint32_t>(message, static_cast<std::uint32_t>(Path.size() * 2));
  for (QChar c : Path) AppendLittleEndian<std::uint16_t>(message, c.unicode());
  return message;
}

THandOverReader::TState THandOverReader::Feed(QByteArray& Bytes) {
  if (FState != TState::Reading) return FState;
  // An empty FByteCount means the header is still incomplete; a count of 0 is a value and
  // completes at once with an empty path.
  if (!FByteCount) {
    TakeBytes(Bytes, FHeader, kHeaderBytes - FHeader.size());
    if (FHeader.size() < kHeaderBytes) return FState;
    const auto tag = qFromLittleEndian<std::uint32_t>(FHeader.constData());
    FByteCount = qFromLittleEndian<std::uint32_t>(FHeader.constData() + 4);
    if (tag != kHandOverTag) return FState = TState::Ignored;
    if (*FByteCount > kMaxHandOverBytes) return FState = TState::TooLong;
  }
  TakeBytes(Bytes, FBody, *FByteCount - FBody.size());
  if (FBody.size() < static_cast<qsizetype>(*FByteCount)) return FState;
  const qsizetype characters = FBody.size() / 2;
  FPath.resize(characters);
  for (qsizetype i = 0; i < characters; ++i)
    FPath[i] = QChar(qFromLittleEndian<std::uint16_t>(FBody.constData() + 2 * i));
  return FState = TState::Complete;
}

}  // namespace larderix
