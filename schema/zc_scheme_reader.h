// Readers of the scheme reply's items, for the scheme loader. The reply:
//   magic 0x10203040 | word | server version | scheme version     (head)
//   charset (string) | word | class count                           (preamble)
//   class count x class                                             (classes)
//   end magic 0x10203040
// class: class id (low byte = kind) | name (string) | field count | fields
// field: code | long name | area | type | offset | width | flag A (1 byte)
//        | editable (1 byte) | flag C (1 byte) | default text | extra text
// (strings with a 16-bit length, integers big-endian 32 bits).
//
// Caps on counts from the wire (a larger or negative count fails the read
// with -1 before anything is allocated for it): kMaxClasses classes per
// reply, kMaxFieldsPerClass field records per class. A class keeps at most
// ZCClass::kMaxFields fields; further ones, duplicates and fields outside
// the area caps are read and dropped, as the loader drops refused records.
//
// Every reader returns 0, the buffer's non-zero code, or -1 for a wrong
// magic or a count outside its cap. On failure the position in the message
// is undefined and the caller abandons the message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "connection/zc_command_frame.h"
#include "schema/zc_scheme.h"

struct ZCBuffer;

struct ZCSchemeReplyHead {
    int32_t server_version = 0;
    int32_t scheme_version = 0;
    std::string charset;
    int32_t class_count = 0;
};

struct ZCSchemeReader {
    static constexpr uint32_t kMagic = kZCMagic;  // head and end of the reply
    static constexpr int32_t kMaxClasses = 1024;
    static constexpr int32_t kMaxFieldsPerClass = 1024;

    // The 16 head bytes: magic (checked), a word, server version, scheme
    // version. The loader stores the server version as soon as this passed.
    static int read_head(ZCBuffer& buffer, ZCSchemeReplyHead& head);
    // Charset, a word, the class count (checked against kMaxClasses).
    static int read_preamble(ZCBuffer& buffer, ZCSchemeReplyHead& head);
    // One field record; `field` holds it on success.
    static int read_field(ZCBuffer& buffer, std::unique_ptr<ZCField>& field);
    // One class record with its fields (refused fields dropped).
    static int read_class(ZCBuffer& buffer, int32_t scheme_version, std::unique_ptr<ZCClass>& cls);
    // `count` classes into `scheme` (refused classes dropped). A failed read
    // leaves the classes added so far in the scheme.
    static int read_classes(ZCBuffer& buffer, ZCScheme& scheme, int32_t count);
    // The end magic (checked).
    static int read_end(ZCBuffer& buffer);
    // After the classes: a kind-0 class cloned as "Database" (kind 1) at the
    // second place when no kind-1 class came, then the built-in "IdName"
    // (kind 14: "ID" int at 0, "PN" char(60) at 4).
    static void complete(ZCScheme& scheme);
    // The whole reply (head to end magic, then complete()). `head` holds
    // what was read even on failure; `scheme` is set as soon as the
    // preamble was read, so a failed read leaves the partial scheme there.
    static int read_reply(ZCBuffer& buffer, ZCSchemeReplyHead& head,
                          std::unique_ptr<ZCScheme>& scheme);
};
