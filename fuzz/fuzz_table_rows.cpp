// Arbitrary bytes as row batches of a table, read through zc2_new_stream.
// Input: [layout][block size][payload]. The layout byte picks one of a few
// column sets; batches are read until the end marker or a failure. The rows
// read are written as one batch, read into a fresh table and written again:
// both writes must be equal.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "tests/support/recording_stream.h"
#include "zcapi4.h"

namespace {

struct Column {
    const char* name;
    int type, length, mask;
};

const std::vector<std::vector<Column>> kLayouts = {
    {{"ID", VALUE_INT32, 0, 0}, {"TM", VALUE_STRING, 0, 0}, {"DS", VALUE_INT16, 0, 0}, {"AV", VALUE_DOUBLE, 0, 0}},
    {{"V", VALUE_VARIANT, 0, 0}, {"B", VALUE_BINARY, 0, 0}, {"N", VALUE_NULL, 0, 0}},
    {{"S", VALUE_STRING, 6, 0}, {"M", VALUE_INT16, 0, 1}, {"F", VALUE_FLOAT, 0, 0}, {"X", VALUE_BOOL, 0, 0}},
    {},
};

ZCBaseObject* make_table(size_t layout) {
    ZCBaseObject* t = zc2_new_table("T");
    for (const Column& c : kLayouts[layout]) zc2_add_column(t, c.name, c.type, c.length, c.mask, nullptr, nullptr);
    return t;
}

std::vector<uint8_t> batch_of(ZCBaseObject* t) {
    RecordingStream sink;
    ZCBuffer buf(&sink, 0);
    if (zc2_write_content(&buf, t) != 0 || zc2_flush_content(&buf) != 0) abort();
    return sink.written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t layout = data[0] % kLayouts.size();
    std::vector<uint8_t> framed;
    append_framed(framed, data + 2, size - 2, 1 + static_cast<size_t>(data[1]) * 8);
    ZCBuffer* in = zc2_new_stream(framed.data(), framed.size());
    ZCBaseObject* table = make_table(layout);
    int end = 0;
    for (int batch = 0; batch < 64 && !end; ++batch)
        if (zc2_next_content(in, table, 0, &end) != 0) break;
    zc2_free_stream(in);

    const std::vector<uint8_t> once = batch_of(table);
    ZCBuffer* again = zc2_new_stream(once.data(), once.size());
    ZCBaseObject* copy = make_table(layout);
    if (zc2_next_content(again, copy, 0, &end) != 0 || end != 0) abort();
    if (zc2_next_content(again, copy, 0, &end) != 0 || end != 1) abort();
    zc2_free_stream(again);
    if (zc2_row_count(copy) != zc2_row_count(table) || batch_of(copy) != once) abort();
    zc2_free_table(table);
    zc2_free_table(copy);
    return 0;
}
