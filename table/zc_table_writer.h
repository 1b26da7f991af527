// Writing a message of the table protocol: the header map (options,
// "Columns", "Indexes", "Filters") and row batches. Every function returns
// 0, or the code of the first write that failed (writing stops there).
#pragma once

#include "table/zc_service.h"
#include "transport/zc_buffer.h"

namespace zc {

int write_header(ZCBuffer& out, const service_t& m);
int write_columns(ZCBuffer& out, const ZCColumns& cols);
int write_keys(ZCBuffer& out, const service_t& m);
int write_filters(ZCBuffer& out, const service_t& m);
// One batch: an array of the table's rows, each an extension of type 32.
int write_rows(ZCBuffer& out, const ZCTablet& table);
int write_row(ZCBuffer& out, const ZCRow& row);

// Extension type of a row and of the three key forms.
enum : int8_t { kRowExt = 32, kKeysExtInt32 = 20, kKeysExtInt64 = 21, kKeysExtText = 25 };

}  // namespace zc
