// The command frame as the scheme and tree loaders use it. Unlike the
// commands that run through ZCCommand, the loaders read their reply heads
// themselves, never mark the connection broken and print only their own
// lines: a failure is just a code, and the scheme step decides the
// connection's state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "connection/zc_command_frame.h"
#include "transport/zc_cursor.h"

struct ZCBuffer;

// Empties both sides of the buffer, writes the head, the 32-bit items and
// the end magic, and sends the message. 0, or -97 when any of it failed.
int loader_send(ZCBuffer& buffer, const ZCRequestHead& head, std::initializer_list<uint32_t> items);

// The 12-byte reply head: magic (checked), a word that is not interpreted,
// the entry count. A negative count means no entries. Nothing is reserved
// for the count: entries are read one by one, and those that came before
// the data ended are kept.
int32_t loader_read_head(ZCCursor& in);

// The end magic and the rest of the message; the cursor's outcome as a
// loader's code: 0 or -97.
int loader_finish(ZCCursor& in);

// One diagnostic line on the standard error stream: the text, a newline,
// a flush.
void loader_message(const char* text);
