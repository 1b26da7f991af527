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
// before anything is allocated for it, as does one that the rest of the
// message cannot hold): kMaxClasses classes per reply, kMaxFieldsPerClass
// field records per class. A class keeps at most ZCClass::kMaxFields
// fields; further ones, duplicates and fields outside the area caps are
// read and dropped, as the loader drops refused records.
//
// The readers work on a ZCCursor (its first failure sticks); the buffer
// forms make a cursor and return 0 or -1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "connection/zc_command_frame.h"
#include "schema/zc_scheme.h"
#include "transport/zc_cursor.h"

struct ZCBuffer;

struct ZCSchemeReplyHead {
    bool read = false;  // the 16 head bytes passed
    int32_t server_version = 0;
    int32_t scheme_version = 0;
    std::string charset;
    int32_t class_count = 0;
};

struct ZCSchemeReader {
    static constexpr uint32_t kMagic = kZCMagic;  // head and end of the reply
    static constexpr int32_t kMaxClasses = 1024;
    static constexpr int32_t kMaxFieldsPerClass = 1024;

    // The whole reply: the 16 head bytes (magic checked), charset, a word,
    // the classes, the end magic and the rest of the message; then
    // complete(). `head` holds what was read even on
    // failure; `scheme` is set as soon as the preamble was read, so a
    // failed read leaves the partial scheme there. Returns in.ok().
    static bool read_reply(ZCCursor& in, ZCSchemeReplyHead& head, std::unique_ptr<ZCScheme>& scheme);
    static int read_reply(ZCBuffer& buffer, ZCSchemeReplyHead& head,
                          std::unique_ptr<ZCScheme>& scheme);
    // One field record; `field` holds it when the cursor is still ok.
    static void read_field(ZCCursor& in, std::unique_ptr<ZCField>& field);
    static int read_field(ZCBuffer& buffer, std::unique_ptr<ZCField>& field);
    // After the classes: a kind-0 class cloned as "Database" (kind 1) at the
    // second place when no kind-1 class came, then the built-in "IdName"
    // (kind 14: "ID" int at 0, "PN" char(60) at 4).
    static void complete(ZCScheme& scheme);
};
