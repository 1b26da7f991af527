// The simulator's own layout of what the schema commands carry: class and
// field records of the scheme reply, and object records (area 1 laid out by
// the object's class, then its long texts) in both directions.
#pragma once

#include <cstdint>

#include "sim/zc_sim_items.h"
#include "sim/zc_sim_plant.h"
#include "sim/zc_sim_reply.h"

namespace zcsim {

// Class id, name, field count, field records.
void put_class(Reply& r, const ClassDef& c);
// Code, long name, area, type, offset, width, three flag bytes, default and
// extra texts.
void put_field(Reply& r, const FieldDef& f);

// Area 1 then one 2-byte-length text per long-text field. Below server
// version 0x30000 a record whose ID is negative is the ID alone. The kind
// byte that comes before a record is the caller's to write.
void put_record(Reply& r, const ClassDef& c, const ObjectRec& obj, uint32_t version);
// A record as a client writes it (area 1 and long texts, after the kind
// byte that the caller has read). Fills fields, id, name and parent (from
// "ND"), not the kind; false on short data or a text longer than its field.
bool get_record(ItemReader& in, const ClassDef& c, ObjectRec& obj);

// The server entry as an object of the server class.
ObjectRec server_object(const ServerDef& s);

}  // namespace zcsim
