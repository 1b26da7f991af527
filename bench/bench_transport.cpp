// Transport throughput, each measured against a reference in the same run:
//   Framing     ZCBuffer blocks to a memory sink  vs  memcpy of the same bytes
//   Lz4Block    ZCBuffer in LZ4 block mode        vs  LZ4_compress_fast alone
//   PackHeader  ZCBuffer MessagePack encode       vs  msgpack-c
//   UnpackHeader ZCBuffer MessagePack decode      vs  msgpack-c
// of a typical table request header. After the table, one line per pair
// gives the CPU-time ratio (ZCBuffer / reference; below 1 means faster). CPU
// time, because wall time on a shared machine also counts other processes.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <msgpack.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "transport/zc_buffer.h"
#include "transport/zc_byte_stream.h"
#include "transport/zc_stream.h"

namespace {
// One iteration is 256 write_bytes calls of kPiece bytes each. kMessage must stay a multiple of
// kPiece, or the last piece would read past the end of data.
constexpr size_t kMessage = 1 << 20;  // framing: 1 MiB in 4 KiB writes
constexpr size_t kPiece = 4096;

// Copies what is written into a reused region, like a socket's send buffer.
class SinkStream : public ZCStream {
public:
    // The region is twice one message in size. write_exact restarts at offset 0 whenever the next
    // write would run past the end, so the sink never grows. For example, with used at 2 MiB minus
    // 100, a 4096-byte write lands at offset 0.
    std::vector<uint8_t> region = std::vector<uint8_t>(2 * kMessage);
    size_t used = 0;
    // This sink only takes writes: reading, peeking and endpoint return -1 or null.
    ZCSocket* endpoint() override { return nullptr; }
    int64_t read_some(void*, size_t) override { return -1; }
    // Delegates to write_exact, which always writes everything, so the result is either all n
    // bytes or -1.
    int64_t write_some(const void* d, size_t n) override { return write_exact(d, n) == 0 ? static_cast<int64_t>(n) : -1; }
    int read_exact(void*, size_t) override { return -1; }
    int write_exact(const void* d, size_t n) override {
        if (used + n > region.size()) used = 0;
        std::memcpy(region.data() + used, d, n);
        used += n;
        return 0;
    }
    int peek_byte() override { return -1; }
    void reserved() override {}
    int flush() override { return 0; }
    void close() override {}
    int is_closed() override { return 0; }
};

// Fills n bytes with characters of words, taking the one at index (i*7 + i/13) modulo the text
// length. sizeof words - 1 leaves out the terminating null, so a null byte is never emitted.
std::vector<uint8_t> text_like(size_t n) {
    std::vector<uint8_t> out(n);
    static const char words[] = "zelva core realtime point value status history archive ";
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(words[(i * 7 + i / 13) % (sizeof words - 1)]);
    return out;
}

// Uses the same bytes and piece size as BM_Framing_memcpy, so the ratio isolates ZCBuffer's own
// framing cost. end_message puts the message's bytes into the sink, which header_block relies on
// too.
void BM_Framing_ZCBuffer(benchmark::State& state) {
    const auto data = text_like(kMessage);
    SinkStream sink;
    ZCBuffer buf(&sink, 0);
    for (auto _ : state) {
        for (size_t i = 0; i < kMessage; i += kPiece) buf.write_bytes(data.data() + i, kPiece);
        buf.end_message();
        benchmark::DoNotOptimize(sink.region.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMessage));
}

// The reference copies the same 256 pieces straight into the sink, with no framing at all.
void BM_Framing_memcpy(benchmark::State& state) {
    const auto data = text_like(kMessage);
    SinkStream sink;
    for (auto _ : state) {
        for (size_t i = 0; i < kMessage; i += kPiece) sink.write_exact(data.data() + i, kPiece);
        benchmark::DoNotOptimize(sink.region.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMessage));
}

// The payload is exactly kMaxPayload bytes, so each iteration writes one full block in kBlock
// mode.
void BM_Lz4Block_ZCBuffer(benchmark::State& state) {
    const auto data = text_like(ZCBuffer::kMaxPayload);
    SinkStream sink;
    ZCBuffer buf(&sink, 0);
    buf.set_compression(ZCBuffer::kBlock);
    for (auto _ : state) {
        buf.write_bytes(data.data(), data.size());
        buf.end_message();
        benchmark::DoNotOptimize(sink.region.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_Lz4Block_LZ4_compress_fast(benchmark::State& state) {
    const auto data = text_like(ZCBuffer::kMaxPayload);
    // The output buffer is kScratchRoom bytes. LZ4_compress_fast returns 0 when the output does
    // not fit. Acceleration 1 is LZ4's default speed.
    std::vector<char> out(ZCBuffer::kScratchRoom);
    for (auto _ : state) {
        int n = LZ4_compress_fast(reinterpret_cast<const char*>(data.data()), out.data(), static_cast<int>(data.size()),
                                  static_cast<int>(out.size()), 1);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// A typical table request header: eight options, the last the columns.
struct Column {
    std::string_view name;
    int type;
    int length;
};
constexpr Column kColumns[] = {{"ID", 4, 4}, {"Time", 8, 8}, {"Status", 3, 2}, {"Value", 7, 8}, {"Name", 9, 64}};
// Four text pairs, three number pairs and Columns make the 8 passed to pack_map. Changing any of
// these arrays means changing that count in both pack_header overloads.
constexpr std::string_view kText[][2] = {{"Table", "Realtime"}, {"Action", "Select"}, {"Error", ""}, {"Option", "wall"}};
constexpr std::pair<std::string_view, int> kNumbers[] = {{"Reqid", 123456}, {"Errno", 0}, {"Timeout", 30}};

// Writes the header into ZCBuffer. The msgpack_packer overload below writes the same sequence of
// keys and values.
void pack_header(ZCBuffer& b) {
    b.pack_map(8);
    for (const auto& t : kText) b.pack_string(t[0]), b.pack_string(t[1]);
    for (const auto& [k, v] : kNumbers) b.pack_string(k), b.pack_int32(v);
    b.pack_string(std::string_view("Columns"));
    b.pack_array(std::size(kColumns));
    for (const auto& c : kColumns) {
        b.pack_map(3);
        b.pack_string(std::string_view("Name")), b.pack_string(c.name);
        b.pack_string(std::string_view("Type")), b.pack_int32(c.type);
        b.pack_string(std::string_view("Length")), b.pack_int32(c.length);
    }
}

// msgpack-c writes a string as a header carrying the length, then the body.
void pack_str(msgpack_packer& pk, std::string_view s) {
    msgpack_pack_str(&pk, s.size());
    msgpack_pack_str_body(&pk, s.data(), s.size());
}

void pack_header(msgpack_packer& pk) {
    msgpack_pack_map(&pk, 8);
    for (const auto& t : kText) pack_str(pk, t[0]), pack_str(pk, t[1]);
    for (const auto& [k, v] : kNumbers) pack_str(pk, k), msgpack_pack_int32(&pk, v);
    pack_str(pk, "Columns");
    msgpack_pack_array(&pk, std::size(kColumns));
    for (const auto& c : kColumns) {
        msgpack_pack_map(&pk, 3);
        pack_str(pk, "Name"), pack_str(pk, c.name);
        pack_str(pk, "Type"), msgpack_pack_int32(&pk, c.type);
        pack_str(pk, "Length"), msgpack_pack_int32(&pk, c.length);
    }
}

// No items or bytes are reported, so the table shows the time per header only.
void BM_PackHeader_ZCBuffer(benchmark::State& state) {
    SinkStream sink;
    ZCBuffer buf(&sink, 0);
    for (auto _ : state) {
        pack_header(buf);
        buf.reset(2);  // keep the bytes out of the sink: encoding only
    }
}

// The buffer is cleared after DoNotOptimize, so the encoded bytes are observed before they are
// discarded.
void BM_PackHeader_msgpack_c(benchmark::State& state) {
    msgpack_sbuffer sbuf;
    msgpack_sbuffer_init(&sbuf);
    msgpack_packer pk;
    msgpack_packer_init(&pk, &sbuf, msgpack_sbuffer_write);
    for (auto _ : state) {
        pack_header(pk);
        benchmark::DoNotOptimize(sbuf.data);
        msgpack_sbuffer_clear(&sbuf);
    }
    msgpack_sbuffer_destroy(&sbuf);
}

// The header as one block, made by ZCBuffer.
std::vector<uint8_t> header_block() {
    // The returned bytes include ZCBuffer's block header. BM_UnpackHeader_msgpack_c skips
    // kHeaderSize bytes to reach the MessagePack payload.
    SinkStream sink;
    ZCBuffer buf(&sink, 0);
    pack_header(buf);
    buf.end_message();
    // Copies exactly the `used` bytes. This relies on the header fitting in the region without
    // write_exact wrapping.
    return std::vector<uint8_t>(sink.region.begin(), sink.region.begin() + sink.used);
}

// Reads a map of text keys; values by unpack_value, nested maps and arrays
// walked. Returns a checksum so nothing is optimised away.
int64_t unpack_map_zc(ZCBuffer& b) {
    // Keys are read into a 64-byte buffer. Each value adds to the sum: strings by their length,
    // other values by payload.integer, plus the key's first character.
    int64_t pairs = 0, sum = 0;
    if (b.unpack_map(pairs) != 0) return -1;
    char key[64];
    for (int64_t i = 0; i < pairs; ++i) {
        if (b.unpack_string_into(key, sizeof key) != 0) return -1;
        TypedValue v{};
        if (b.unpack_value(v) != 0) return -1;
        // An array's length counts its elements, and each element is read as a map by recursion.
        // Columns is therefore read as five maps of three pairs.
        if (v.type == VALUE_ARRAY) {
            for (int32_t j = 0; j < v.length; ++j) sum += unpack_map_zc(b);
        } else if (v.type == VALUE_STRING) {
            sum += v.length;
            // unpack_value hands string bytes to the caller; they are freed here so repeated
            // iterations do not build up allocations.
            std::free(v.payload.bytes);
        } else {
            sum += v.payload.integer;
        }
        sum += key[0];
    }
    return sum;
}

// The block is built once. Before each walk, the buffer gets a new stream over the same bytes and
// reset(1), so every iteration parses from the block's start.
void BM_UnpackHeader_ZCBuffer(benchmark::State& state) {
    const auto wire = header_block();
    ZCBuffer buf;
    for (auto _ : state) {
        ZCByteStream s(wire.data(), wire.size());
        buf.set_stream(&s);
        buf.reset(1);
        benchmark::DoNotOptimize(unpack_map_zc(buf));
    }
}

// Sums maps by their keys and values, arrays by their elements, strings by their first character
// and integers by their value. Any other type counts 0.
int64_t walk(const msgpack_object& o) {
    switch (o.type) {
    case MSGPACK_OBJECT_MAP: {
        int64_t sum = 0;
        for (uint32_t i = 0; i < o.via.map.size; ++i) sum += walk(o.via.map.ptr[i].key) + walk(o.via.map.ptr[i].val);
        return sum;
    }
    case MSGPACK_OBJECT_ARRAY: {
        int64_t sum = 0;
        for (uint32_t i = 0; i < o.via.array.size; ++i) sum += walk(o.via.array.ptr[i]);
        return sum;
    }
    // An empty string gives 0, so ptr[0] is never read.
    case MSGPACK_OBJECT_STR: return o.via.str.size ? o.via.str.ptr[0] : 0;
    case MSGPACK_OBJECT_POSITIVE_INTEGER: return static_cast<int64_t>(o.via.u64);
    case MSGPACK_OBJECT_NEGATIVE_INTEGER: return o.via.i64;
    default: return 0;
    }
}

// The block was written without set_compression, so its payload after kHeaderSize is plain
// MessagePack, which msgpack-c can read directly.
void BM_UnpackHeader_msgpack_c(benchmark::State& state) {
    const auto wire = header_block();
    const char* payload = reinterpret_cast<const char*>(wire.data()) + ZCBuffer::kHeaderSize;
    const size_t size = wire.size() - ZCBuffer::kHeaderSize;
    msgpack_unpacked result;
    msgpack_unpacked_init(&result);
    for (auto _ : state) {
        size_t off = 0;
        if (msgpack_unpack_next(&result, payload, size, &off) != MSGPACK_UNPACK_SUCCESS) state.SkipWithError("unpack");
        benchmark::DoNotOptimize(walk(result.data));
    }
    msgpack_unpacked_destroy(&result);
}

// No Unit is set here, so these rows are shown in the library's default nanoseconds.
BENCHMARK(BM_Framing_ZCBuffer);
BENCHMARK(BM_Framing_memcpy);
BENCHMARK(BM_Lz4Block_ZCBuffer);
BENCHMARK(BM_Lz4Block_LZ4_compress_fast);
BENCHMARK(BM_PackHeader_ZCBuffer);
BENCHMARK(BM_PackHeader_msgpack_c);
BENCHMARK(BM_UnpackHeader_ZCBuffer);
BENCHMARK(BM_UnpackHeader_msgpack_c);

// Prints the table as usual, then each pair's time ratio.
class RatioReporter : public RatioReporterBase {
    // The longest names are "BM_UnpackHeader_ZCBuffer" (24 characters) and
    // "BM_Lz4Block_LZ4_compress_fast" (29), so widths 26 and 30 keep the ratio lines aligned.
    void Finalize() override {
        ConsoleReporter::Finalize();
        print_cpu_ratios({{"BM_Framing_ZCBuffer", "BM_Framing_memcpy"},
                          {"BM_Lz4Block_ZCBuffer", "BM_Lz4Block_LZ4_compress_fast"},
                          {"BM_PackHeader_ZCBuffer", "BM_PackHeader_msgpack_c"},
                          {"BM_UnpackHeader_ZCBuffer", "BM_UnpackHeader_msgpack_c"}},
                         26, 30);
    }
};
}  // namespace

// Argument handling, running and shutdown all go through run_benchmarks, and its return value
// becomes the exit code.
int main(int argc, char** argv) {
    RatioReporter reporter;
    return run_benchmarks(argc, argv, reporter);
}
