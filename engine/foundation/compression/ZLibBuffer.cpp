/*
 * Runs deflate and inflate over an input handed to zlib whole, giving them more output room until
 * the stream ends. The stream's total_out ties the steps together: it places the next output after
 * each growth and gives the final size. A zlib failure raises in compression, while in
 * decompression it ends in a result of 0 bytes.
 */
#include "engine/foundation/compression/ZLibBuffer.h"

#include <zlib.h>

#include <cstdlib>

#include "engine/foundation/compression/CompressionErrors.h"
#include "engine/foundation/compression/CompressionOutput.h"
#include "engine/foundation/compression/LibraryStreamEnd.h"

namespace qdb {

namespace {

voidpf ZAlloc(voidpf, uInt Items, uInt Size) { return std::calloc(Items, Size); }
void ZFree(voidpf, voidpf Address) { std::free(Address); }

z_stream NewZStream(const void* In, std::int32_t N) {
  z_stream stream{};
  stream.zalloc = ZAlloc;
  stream.zfree = ZFree;
  stream.next_in = static_cast<Bytef*>(const_cast<void*>(In));
  stream.avail_in = static_cast<uInt>(N);
  return stream;
}

void Resume(z_stream& Stream, TCompressionOutput& Output) {
  // Both values are taken afresh from total_out, because the pointer and room zlib held before a
  // growth no longer describe the buffer.
  Stream.next_out = Output.Next(Stream.total_out);
  Stream.avail_out = Output.Room(Stream.total_out);
}

void CheckDeflate(int Result) {
  if (Result < 0) throw ECompressionError();
}

}  // namespace

std::int64_t ZLibFirstDecompressCapacity(std::int32_t InSize, std::int32_t Expected) {
  return Expected >= 1 && Expected <= 10000 ? Expected : TCompressionOutput::DecompressionStep(InSize);
}

void ZLibCompressBuffer(const void* In, std::int32_t N, THeapBuffer& Out, std::int32_t& OutSize, int Level) {
  TCompressionOutput output(Out, OutSize, TCompressionOutput::CompressionCapacity(N));
  z_stream stream = NewZStream(In, N);
  CheckDeflate(deflateInit(&stream, Level));
  TLibraryStreamEnd<z_stream, deflateEnd> end(stream);
  Resume(stream, output);
  // Z_FINISH is repeated until zlib reports the end of the stream; a result of Z_OK means that the
  // output room ran out first.
  for (int result; (result = deflate(&stream, Z_FINISH)) != Z_STREAM_END;) {
    CheckDeflate(result);
    output.Grow(TCompressionOutput::kCompressionStep);
    Resume(stream, output);
  }
  CheckDeflate(end.EndNow());
  output.Finish(stream.total_out);
}

void ZLibDecompressBuffer(const void* In, std::int32_t N, std::int32_t Expected, std::int32_t& OutSize,
                          THeapBuffer& Out) {
  const std::int64_t step = TCompressionOutput::DecompressionStep(N);
  TCompressionOutput output(Out, OutSize, ZLibFirstDecompressCapacity(N, Expected), TCompressionOutput::Limit(Expected));
  z_stream stream = NewZStream(In, N);
  std::uint64_t produced = 0;
  if (inflateInit(&stream) >= 0) {
    TLibraryStreamEnd<z_stream, inflateEnd> end(stream);
    Resume(stream, output);
    // Z_NEED_DICT is a positive code, so the sign test alone would let it through. Input that
    // stops short ends the loop as well: with nothing left to read inflate makes no progress and
    // returns the negative Z_BUF_ERROR.
    for (int result; (result = inflate(&stream, Z_NO_FLUSH)) >= 0 && result != Z_NEED_DICT &&
                     !output.Passed(stream.total_out);) {
      if (result == Z_STREAM_END) {
        // The one place where produced leaves 0, so output from an incomplete, damaged or
        // oversized stream is not reported.
        if (end.EndNow() >= 0) produced = stream.total_out;
        break;
      }
      output.GrowTowardLimit(step);
      Resume(stream, output);
    }
  }
  output.Finish(produced);
}

}  // namespace qdb
