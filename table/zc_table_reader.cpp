// placeholder
#include "table/zc_table_reader.h"
namespace zc {
int read_header(ZCBuffer&, service_t*& out) { out = nullptr; return -1; }
int read_batch(ZCBuffer&, ZCTablet&, bool& end) { end = true; return -1; }
}
