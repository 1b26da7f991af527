// Tables of the table protocol, each measured against a reference doing the
// same work in the same run:
//   AppendBind  1,000,000 rows of 4 columns appended and bound  vs  the same
//               encoded row bytes written by hand into a vector
//   EncodeRows  a 100,000-row batch written by zc2_write_content  vs
//               msgpack-c packing the same values (an array per row)
//   DecodeRows  that batch read into a table by zc2_next_content  vs
//               msgpack-c unpacking its own encoding and reading every field
//   ArenaPerRow arena bytes held per row against the row's encoded size
//               (a counter: "arena_per_encoded")
// After the table, one line per pair gives the CPU-time ratio (ours /
// reference), and the arena ratio.
#include <benchmark/benchmark.h>
#include <msgpack.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/support/recording_stream.h"
#include "bench_support.h"
#include "table/zc_tablet.h"
#include "transport/zc_buffer.h"
#include "transport/zc_byte_stream.h"
#include "transport/zc_stream.h"
#include "zcapi4.h"

namespace {

// kAppendRows sizes every iteration of both AppendBind benchmarks. kResponseRows sizes the batch
// that each other benchmark builds, and it is the item count that the encode and decode benchmarks
// report per iteration.
constexpr int kAppendRows = 1000000;
constexpr int kResponseRows = 100000;
// Rows take their GN value by i & 3, so row 5 gets kNames[1]. fill, the by-hand writer and
// pack_rows all index the same way, so each encoding carries the same strings.
const char* const kNames[] = {"W3.N1.P1", "W3.N1.TEMP", "W3.N2.PRESSURE", "W3.N2.FLOW"};

// Makes a new table with ID, GN, DS and AV in that order. fill binds by the positions 0 to 3, so
// reordering the columns here means changing fill too. The caller frees the table with
// zc2_free_table.
ZCBaseObject* four_columns() {
    ZCBaseObject* t = zc2_new_table("Realtime");
    zc2_add_column(t, "ID", VALUE_INT32, 0, 0, nullptr, nullptr);
    zc2_add_column(t, "GN", VALUE_STRING, 0, 0, nullptr, nullptr);
    zc2_add_column(t, "DS", VALUE_INT16, 0, 0, nullptr, nullptr);
    zc2_add_column(t, "AV", VALUE_DOUBLE, 0, 0, nullptr, nullptr);
    return t;
}

// Values depend only on the row index, so a benchmark and its reference hold identical data. Row 3
// is ID 1003, GN kNames[3], DS 3 and AV 1.5. The 0x7fff mask keeps DS within int16 and wraps it to
// 0 at row 32768.
void fill(ZCBaseObject* t, int rows) {
    for (int i = 0; i < rows; ++i) {
        zc2_append_row(t);
        zc2_bind_int32(t, 0, 1000 + i, -1);
        zc2_bind_string(t, 1, kNames[i & 3]);
        zc2_bind_int16(t, 2, i & 0x7fff, -1);
        zc2_bind_double(t, 3, i * 0.5);
    }
}

// Appends the low `width` bytes of v, most significant first. For example, v = 0x1234 with width 2
// pushes 0x12 and then 0x34; any higher bytes are dropped.
void put_be(std::vector<uint8_t>& out, uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The table is created once, outside the timed loop. Each iteration therefore times a clear plus a
// million append-and-bind rounds, and table creation is not counted.
void BM_AppendBind_Table(benchmark::State& state) {
    ZCBaseObject* t = four_columns();
    for (auto _ : state) {
        zc2_clear_table(t);
        fill(t, kAppendRows);
        benchmark::DoNotOptimize(zc2_row_count(t));
    }
    zc2_free_table(t);
    state.SetItemsProcessed(state.iterations() * kAppendRows);
}

// Writes the same row bytes straight into a vector. clear keeps the vector's capacity, so only the
// first iteration pays for growing it.
void BM_AppendBind_ByHand(benchmark::State& state) {
    std::vector<uint8_t> out;
    for (auto _ : state) {
        out.clear();
        for (int i = 0; i < kAppendRows; ++i) {
            const char* gn = kNames[i & 3];
            const size_t n = std::strlen(gn);
            out.push_back(0xc7);
            // This one byte is 17 plus the name length; for "W3.N1.P1" (8 characters) it is 25.
            // Any name must therefore stay at or under 238 characters to fit.
            out.push_back(static_cast<uint8_t>(15 + 2 + n));
            out.push_back(0x20);
            put_be(out, static_cast<uint32_t>(1000 + i), 4);
            put_be(out, static_cast<uint16_t>(i & 0x7fff), 2);
            // The double's 8 bytes go through memcpy into an integer, and put_be then writes them
            // most significant first.
            double d = i * 0.5;
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            put_be(out, bits, 8);
            out.push_back(0x0f);
            out.push_back(0xc4);
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), gn, gn + n);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kAppendRows);
}

// The table is filled once. Each iteration clears sink.written, encodes the whole batch and
// flushes, so the sink holds one batch at a time. A nonzero return from either call marks the run
// as an error, and the reporter then leaves it out of the ratios.
void BM_EncodeRows_ZCBuffer(benchmark::State& state) {
    ZCBaseObject* t = four_columns();
    fill(t, kResponseRows);
    RecordingStream sink;
    ZCBuffer out(&sink, 0);
    for (auto _ : state) {
        sink.written.clear();
        if (zc2_write_content(&out, t) != 0 || zc2_flush_content(&out) != 0) state.SkipWithError("write");
        benchmark::DoNotOptimize(sink.written.data());
    }
    zc2_free_table(t);
    state.SetItemsProcessed(state.iterations() * kResponseRows);
}

// Uses msgpack-c's own layout: one outer array of kResponseRows rows, each row an array of ID, GN,
// DS and AV. Both msgpack benchmarks call it, so the decoder reads exactly what the encoder
// produced.
void pack_rows(msgpack_packer& pk) {
    msgpack_pack_array(&pk, kResponseRows);
    for (int i = 0; i < kResponseRows; ++i) {
        const char* gn = kNames[i & 3];
        msgpack_pack_array(&pk, 4);
        msgpack_pack_int32(&pk, 1000 + i);
        msgpack_pack_str(&pk, std::strlen(gn));
        msgpack_pack_str_body(&pk, gn, std::strlen(gn));
        msgpack_pack_int16(&pk, static_cast<int16_t>(i & 0x7fff));
        msgpack_pack_double(&pk, i * 0.5);
    }
}

// msgpack_sbuffer_clear only resets the size, so the buffer's growth happens in the first
// iteration.
void BM_EncodeRows_msgpack_c(benchmark::State& state) {
    msgpack_sbuffer sbuf;
    msgpack_sbuffer_init(&sbuf);
    msgpack_packer pk;
    msgpack_packer_init(&pk, &sbuf, msgpack_sbuffer_write);
    for (auto _ : state) {
        msgpack_sbuffer_clear(&sbuf);
        pack_rows(pk);
        benchmark::DoNotOptimize(sbuf.data);
    }
    msgpack_sbuffer_destroy(&sbuf);
    state.SetItemsProcessed(state.iterations() * kResponseRows);
}

// The batch is encoded once, by the same calls as the encode benchmark, before timing starts. Each
// iteration builds a new ZCByteStream and ZCBuffer over those bytes, so reading restarts at the
// first byte and fills the same table t.
void BM_DecodeRows_Table(benchmark::State& state) {
    ZCBaseObject* src = four_columns();
    fill(src, kResponseRows);
    RecordingStream sink;
    ZCBuffer out(&sink, 0);
    zc2_write_content(&out, src);
    zc2_flush_content(&out);
    zc2_free_table(src);
    ZCBaseObject* t = four_columns();
    for (auto _ : state) {
        ZCByteStream stream(sink.written.data(), sink.written.size());
        ZCBuffer in(&stream, 0);
        int end = 0;
        if (zc2_next_content(&in, t, 1, &end) != 0) state.SkipWithError("read");
        benchmark::DoNotOptimize(zc2_row_count(t));
    }
    zc2_free_table(t);
    state.SetItemsProcessed(state.iterations() * kResponseRows);
}

// Each iteration unpacks the whole batch and then reads every field of every row into a sum, so
// the reference does more than parse.
void BM_DecodeRows_msgpack_c(benchmark::State& state) {
    msgpack_sbuffer sbuf;
    msgpack_sbuffer_init(&sbuf);
    msgpack_packer pk;
    msgpack_packer_init(&pk, &sbuf, msgpack_sbuffer_write);
    pack_rows(pk);
    msgpack_unpacked result;
    msgpack_unpacked_init(&result);
    for (auto _ : state) {
        size_t off = 0;
        if (msgpack_unpack_next(&result, sbuf.data, sbuf.size, &off) != MSGPACK_UNPACK_SUCCESS)
            state.SkipWithError("unpack");
        double sum = 0;
        // Fields are read by the positions pack_rows wrote them in: f[0] is ID, f[1] is GN (only
        // its length is used), f[2] is DS and f[3] is AV.
        const msgpack_object_array& rows = result.data.via.array;
        for (uint32_t i = 0; i < rows.size; ++i) {
            const msgpack_object* f = rows.ptr[i].via.array.ptr;
            sum += static_cast<double>(f[0].via.i64) + f[1].via.str.size + static_cast<double>(f[2].via.i64) +
                   f[3].via.f64;
        }
        benchmark::DoNotOptimize(sum);
    }
    msgpack_unpacked_destroy(&result);
    msgpack_sbuffer_destroy(&sbuf);
    state.SetItemsProcessed(state.iterations() * kResponseRows);
}

// BM_ArenaPerRow sets this value and Finalize reads it after all runs. It stays 0 when that
// benchmark is filtered out, which suppresses the arena line.
double g_arena_ratio = 0;

// Sums each row's encoded_size by making the row current with zc2_set_rowid. It then divides the
// arena's bytes held by that sum; for example, 6,000,000 held over 3,000,000 encoded gives 2.00.
void BM_ArenaPerRow(benchmark::State& state) {
    for (auto _ : state) {
        ZCBaseObject* t = four_columns();
        fill(t, kResponseRows);
        uint64_t encoded = 0;
        for (int64_t i = 0; i < zc2_row_count(t); ++i) {
            zc2_set_rowid(t, i);
            encoded += t->current->encoded_size;
        }
        const double held = static_cast<double>(zc::ZCTablet::from(t)->arena()->bytes_held());
        g_arena_ratio = held / static_cast<double>(encoded);
        state.counters["arena_per_encoded"] = g_arena_ratio;
        zc2_free_table(t);
    }
}

BENCHMARK(BM_AppendBind_Table)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendBind_ByHand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeRows_ZCBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeRows_msgpack_c)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRows_Table)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRows_msgpack_c)->Unit(benchmark::kMillisecond);
// A single iteration is enough here because the result is a size ratio, not a time.
BENCHMARK(BM_ArenaPerRow)->Unit(benchmark::kMillisecond)->Iterations(1);

// 22 is the length of "BM_EncodeRows_ZCBuffer", the longest left name. 24 is one more than the 23
// characters of the longest right names.
class RatioReporter : public RatioReporterBase {
    void Finalize() override {
        ConsoleReporter::Finalize();
        print_cpu_ratios({{"BM_AppendBind_Table", "BM_AppendBind_ByHand"},
                          {"BM_EncodeRows_ZCBuffer", "BM_EncodeRows_msgpack_c"},
                          {"BM_DecodeRows_Table", "BM_DecodeRows_msgpack_c"}},
                         22, 24);
        // A ratio of 0 means BM_ArenaPerRow did not run, so no line is printed.
        if (g_arena_ratio > 0) std::printf("arena bytes per row / encoded size = %.2f\n", g_arena_ratio);
    }
};

}  // namespace

// The reporter is passed by reference and must outlive the run, because Finalize prints after the
// last benchmark.
int main(int argc, char** argv) {
    RatioReporter reporter;
    return run_benchmarks(argc, argv, reporter);
}
