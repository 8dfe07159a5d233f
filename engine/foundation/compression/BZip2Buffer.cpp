/*
 * Compresses and decompresses whole memory buffers with bzip2, handing over all input at once and
 * letting the output grow. Both directions run one cycle: call the library, and if it has not
 * reached the stream end, enlarge the output and point the stream at the free room again. Negative
 * library results become exceptions, and the output is cut to its final size only after the stream
 * has been ended.
 */
#include "engine/foundation/compression/BZip2Buffer.h"

#include <bzlib.h>

#include <cstdlib>

#include "engine/foundation/compression/CompressionErrors.h"
#include "engine/foundation/compression/CompressionOutput.h"
#include "engine/foundation/compression/LibraryStreamEnd.h"

namespace qdb {

namespace {

// Widening Items first makes the product a size_t, so it cannot overflow int.
void* BZAlloc(void*, int Items, int Size) { return std::malloc(static_cast<std::size_t>(Items) * Size); }
void BZFree(void*, void* Address) { std::free(Address); }

bz_stream NewBZipStream(const void* In, std::int32_t N) {
  bz_stream stream{};
  stream.bzalloc = BZAlloc;
  stream.bzfree = BZFree;
  stream.next_in = static_cast<char*>(const_cast<void*>(In));
  stream.avail_in = static_cast<unsigned>(N);
  return stream;
}

// Must follow each growth, since resizing may move the buffer; the write position is therefore
// recomputed from the total produced so far.
void Resume(bz_stream& Stream, TCompressionOutput& Output) {
  Stream.next_out = reinterpret_cast<char*>(Output.Next(Stream.total_out_lo32));
  Stream.avail_out = Output.Room(Stream.total_out_lo32);
}

template <class TError>
int Checked(int Result) {
  if (Result < 0) throw TError(Result);
  return Result;
}

}  // namespace

// With InSize 300, an Expected of 1000 gives 1000, while 0 gives 512, which is 300 raised to a
// multiple of 256.
std::int64_t BZip2FirstDecompressCapacity(std::int32_t InSize, std::int32_t Expected) {
  return Expected >= 1 && Expected <= kBZip2MaxTrustedExpected ? Expected
                                                                : TCompressionOutput::DecompressionStep(InSize);
}

void BZip2CompressBuffer(const void* In, std::int32_t N, THeapBuffer& Out, std::int32_t& OutSize, int BlockSize) {
  TCompressionOutput output(Out, OutSize, TCompressionOutput::CompressionCapacity(N));
  bz_stream stream = NewBZipStream(In, N);
  Checked<EBZCompressionError>(BZ2_bzCompressInit(&stream, BlockSize, 0, 0));
  TLibraryStreamEnd<bz_stream, BZ2_bzCompressEnd> end(stream);
  Resume(stream, output);
  // BZ_FINISH has to be repeated until BZ_STREAM_END; any other non-negative result here means
  // that output is still pending.
  while (Checked<EBZCompressionError>(BZ2_bzCompress(&stream, BZ_FINISH)) != BZ_STREAM_END) {
    output.Grow(TCompressionOutput::kCompressionStep);
    Resume(stream, output);
  }
  Checked<EBZCompressionError>(end.EndNow());
  output.Finish(stream.total_out_lo32);
}

// A call that consumes no input and yields no output means the data ended before its
// end marker: stop there rather than grow the buffer forever.
void BZip2DecompressBuffer(const void* In, std::int32_t N, std::int32_t Expected, std::int32_t& OutSize,
                           THeapBuffer& Out) {
  const std::int64_t step = TCompressionOutput::DecompressionStep(N);
  TCompressionOutput output(Out, OutSize, BZip2FirstDecompressCapacity(N, Expected),
                            TCompressionOutput::Limit(Expected));
  bz_stream stream = NewBZipStream(In, N);
  Checked<EBZDecompressionError>(BZ2_bzDecompressInit(&stream, 0, 0));
  TLibraryStreamEnd<bz_stream, BZ2_bzDecompressEnd> end(stream);
  Resume(stream, output);
  // Stays 0 unless the end marker is reached within the limit, so every other way out of the loop
  // leaves Out empty.
  std::uint32_t produced = 0;
  for (;;) {
    const unsigned inBefore = stream.avail_in, outBefore = stream.total_out_lo32;
    const int result = Checked<EBZDecompressionError>(BZ2_bzDecompress(&stream));
    // Tested before the end marker: with Expected 10, an eleventh byte lands in the probe and the
    // data is rejected even if the stream ends there.
    if (output.Passed(stream.total_out_lo32)) break;
    if (result == BZ_STREAM_END) {
      produced = stream.total_out_lo32;
      break;
    }
    const bool progress = stream.avail_in != inBefore || stream.total_out_lo32 != outBefore;
    if (stream.total_out_lo32 == 0 || !progress) break;
    output.GrowTowardLimit(step);
    Resume(stream, output);
  }
  Checked<EBZDecompressionError>(end.EndNow());
  output.Finish(produced);
}

}  // namespace qdb
