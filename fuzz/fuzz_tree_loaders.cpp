// Arbitrary server replies through the tree load: the server list, the
// databases of each listed server and the nodes of each database, over a
// fixed scheme. Whatever the replies say, the load ends with a code and
// either a tree or none; nothing is read beyond what arrived.
//
// Input: a control byte, then replies, each a 2-byte big-endian length and
// that many bytes; each reply is framed as one message (blocks of the size
// that control bits 3-4 pick). Bytes after the last whole reply are dropped.
//   control bit 0: the greeting lacked the banner (the server list is asked)
//   control bits 1-2: server version 0x30000, 0x30100, 0x30200 or 0x50001
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "connection/zc_connection.h"
#include "fuzz_support.h"
#include "schema/zc_loaders.h"
#include "schema/zc_scheme.h"
#include "transport/zc_stream.h"

namespace {

// Serves the framed replies; every write succeeds and is forgotten.
class ReplayStream final : public ZCStream {
public:
    explicit ReplayStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    ZCSocket* endpoint() override { return nullptr; }
    int64_t read_some(void* buffer, size_t length) override {
        size_t n = std::min(length, bytes_.size() - pos_);
        if (n == 0) return -1;
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return static_cast<int64_t>(n);
    }
    int64_t write_some(const void*, size_t length) override { return static_cast<int64_t>(length); }
    int read_exact(void* buffer, size_t length) override {
        if (length > bytes_.size() - pos_) return -3;
        if (length) std::memcpy(buffer, bytes_.data() + pos_, length);
        pos_ += length;
        return 0;
    }
    int write_exact(const void*, size_t) override { return 0; }
    int peek_byte() override { return pos_ < bytes_.size() ? bytes_[pos_] : -3; }
    void reserved() override {}
    int flush() override { return 0; }
    void close() override {}
    int is_closed() override { return 0; }

private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
};

void add(ZCClass& cls, const char* code, int32_t type, int32_t width) {
    auto field = std::make_unique<ZCField>(code, "", 1, type, 0, width, true, 1, 0, "", "");
    cls.add_field(field, true);
}

// Root and database: ID, PN char(16), ND; server: ID, PN, IP char(20), PO;
// node: ID, PN, ND, ED varchar(40); kind 17: ID, PN, ND, CD.
std::shared_ptr<ZCScheme> make_scheme() {
    auto scheme = std::make_shared<ZCScheme>(0x30200, "UTF-8");
    struct Kind {
        uint8_t kind;
        const char* name;
    };
    for (Kind k : {Kind{0, "Root"}, Kind{1, "DB"}, Kind{15, "Server"}, Kind{16, "Node"},
                   Kind{17, "Link"}}) {
        auto cls = std::make_unique<ZCClass>(0x30200, k.name, k.kind);
        add(*cls, "ID", ZCField::kInt, 4);
        add(*cls, "PN", ZCField::kChar, 16);
        if (k.kind == 15) {
            add(*cls, "IP", ZCField::kChar, 20);
            add(*cls, "PO", ZCField::kInt, 4);
        } else {
            add(*cls, "ND", ZCField::kInt, 4);
        }
        if (k.kind == 16) add(*cls, "ED", ZCField::kVarchar, 40);
        if (k.kind == 17) add(*cls, "CD", ZCField::kInt, 4);
        scheme->add_class(cls, -1);
    }
    return scheme;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::shared_ptr<ZCScheme> scheme = make_scheme();
    if (size < 1) return 0;
    const uint8_t control = data[0];
    const int32_t versions[] = {0x30000, 0x30100, 0x30200, 0x50001};
    const size_t blocks[] = {7, 300, 65244, 65244};
    std::vector<uint8_t> framed;
    for (size_t at = 1; at + 2 <= size;) {
        size_t length = (size_t{data[at]} << 8) | data[at + 1];
        if (at + 2 + length > size) break;
        append_framed(framed, data + at + 2, length, blocks[(control >> 3) & 3]);
        at += 2 + length;
    }
    ReplayStream stream(std::move(framed));
    auto connection = ZCConnection::create("fuzz", 0, 4000, 1, nullptr, nullptr);
    if (!connection) return 0;
    connection->buffer.set_stream(&stream);
    connection->banner_matched = (control & 1) == 0;
    connection->server_version = versions[(control >> 1) & 3];
    connection->scheme = scheme;
    load_tree(*connection);
    connection.reset();  // before the stream it reads
    return 0;
}
