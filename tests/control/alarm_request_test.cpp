// Alarm queries against a scripted server: the requests sent (table,
// columns, filters, "Limit", the "Point" lookup by distinct ids) read back
// with the library's own request reader; the list completed from scripted
// rows with names cut to their fields; refused, short and malformed replies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/scripted_session.h"
#include "table_bytes.h"
#include "zcapi4.h"

namespace {

// One row of the nine alarm columns, in the order alarm_response writes them.
struct AlarmRow {
    int32_t id, rt, al, ac;
    double tf, ta, tm;
    uint16_t ds;
    double av;
};

// Declares 9 columns, or 8 when drop_av is set. Their offsets follow the field sizes: 4 × 4 bytes,
// then 3 × 8, then 2 for DS at 40, with AV at 42.
Bytes alarm_response(const std::vector<AlarmRow>& rows, bool drop_av = false) {
    Mp m;
    m.raw({0x83}).str("Errno").raw({0x00}).str("Table").str("Alarm").str("Columns");
    m.raw({static_cast<uint8_t>(0x90 | (drop_av ? 8 : 9))});
    m.column("ID", 4, 4, 0).column("RT", 4, 4, 4).column("AL", 4, 4, 8).column("AC", 4, 4, 12);
    m.column("TF", 7, 8, 16).column("TA", 7, 8, 24).column("TM", 7, 8, 32).column("DS", 3, 2, 40);
    if (!drop_av) m.column("AV", 7, 8, 42);
    m.raw({static_cast<uint8_t>(0x90 | rows.size())});
    for (const AlarmRow& r : rows) {
        // Row size: 16 + 24 + 2 + 8 = 50 bytes of fields plus two bitmap bytes makes 52. Without
        // AV it is 42 + one bitmap byte = 43.
        m.raw({0xc7, static_cast<uint8_t>(drop_av ? 43 : 52), 0x20});
        m.be32(r.id).be32(r.rt).be32(r.al).be32(r.ac).f64(r.tf).f64(r.ta).f64(r.tm).be16(r.ds);
        if (!drop_av) m.f64(r.av);
        m.raw({0xff});
        if (!drop_av) m.raw({0x01});  // nine columns: a second bitmap byte
    }
    return m.raw({0xc0}).b;
}

struct PointRow {
    int32_t id;
    std::string gn, ed, eu;
};

// Each row is 5 + 6 + text bytes: a 4-byte id plus the 0x0f bitmap byte, then a 2-byte header for
// each of the three strings.
Bytes point_response(const std::vector<PointRow>& rows) {
    Mp m;
    m.raw({0x83}).str("Errno").raw({0x00}).str("Table").str("Point").str("Columns");
    m.raw({0x94}).column("ID", 4, 4, 0).column("GN", 9, 0, 5).column("ED", 9, 0, 5).column("EU", 9, 0, 5);
    m.raw({static_cast<uint8_t>(0x90 | rows.size())});
    for (const PointRow& r : rows) {
        const size_t n = 5 + 6 + r.gn.size() + r.ed.size() + r.eu.size();
        m.raw({0xc7, static_cast<uint8_t>(n), 0x20}).be32(r.id).raw({0x0f});
        for (const std::string* s : {&r.gn, &r.ed, &r.eu})
            m.raw({0xc4, static_cast<uint8_t>(s->size())}).raw(Bytes(s->begin(), s->end()));
    }
    return m.raw({0xc0}).b;
}

// A captured request read back into a message (the caller frees it).
service_t* read_back(const Bytes& payload) {
    Bytes framed = framed_message(payload);
    ZCBuffer* buffer = zc2_new_stream(framed.data(), framed.size());
    service_t* message = nullptr;
    EXPECT_EQ(zc2_get_request(buffer, &message), 0);
    zc2_free_stream(buffer);
    return message;
}

std::string option(service_t* m, const char* key) {
    // The buffer starts zeroed, so a key the call leaves unwritten reads as "", which the Key and
    // Limit checks rely on.
    char text[128] = {};
    zc2_get_option(m, key, text, sizeof text);
    return text;
}

std::string filters_of(service_t* m) {
    // Prints each filter as "[name op value relation]", in the order the request holds them.
    std::string out;
    for (int i = 0; i < zc2_get_filter_count(m); ++i) {
        const filter_t* f = zc2_get_filter(m, i);
        out += std::string("[") + f->name + " " + std::to_string(f->op) + " " + f->value + " " +
               std::to_string(f->relation) + "]";
    }
    return out;
}

std::string columns_of(service_t* m) {
    std::string out;
    ZCBaseObject* t = zc2_get_table(m);
    for (int i = 0; i < zc2_column_count(t); ++i) out += std::string(zc2_column_name(t, i)) + " ";
    return out;
}

// Longer than their fields: GN is expected cut to 59 bytes and EU to 19.
const std::string kLongName(70, 'N');
const std::string kLongUnit(25, 'u');

TEST(AlarmQueryRequests, HistoryWithLimitAndNamesCompleted) {
    ScriptedSession s;
    s.start({}, {{alarm_response({{5, 0, 1, 2, 0, 0, 1700000100, 0x00A4, -3.5},
                                  {6, 1, 1, 0, 1700000300, 1700000200, 1700000150, 0x0081, 1},
                                  {5, 0, 2, 2, 1700000400, 0, 1700000350, 0x0024, 7}})},
                 {point_response({{5, kLongName, "Drum level", kLongUnit}})}});
    ZCAlarmList* list = nullptr;
    // The arguments 100 and 20 come back as Limit "20,100". The time bounds become the two TM
    // filters ahead of the parsed "AL = 3".
    ASSERT_EQ(zc2_get_hist_alarm_filter(s.client, 1700000000, 1700003600, "AL = 3", 100, 20, &list), 0);
    s.finish();
    ASSERT_EQ(s.requests.size(), 2u);

    service_t* alarm = read_back(s.requests[0]);
    EXPECT_EQ(option(alarm, "Table"), "AAlarm");
    EXPECT_EQ(option(alarm, "Action"), "Select");
    EXPECT_EQ(option(alarm, "Limit"), "20,100");
    EXPECT_EQ(columns_of(alarm), "ID RT AL AC TF TA TM DS AV ");
    EXPECT_EQ(filters_of(alarm), "[TM 4 1700000000.000000 0][TM 5 1700003600.000000 0][AL 0 3 0]");
    zc2_free_request(alarm);

    service_t* point = read_back(s.requests[1]);
    EXPECT_EQ(option(point, "Table"), "Point");
    EXPECT_EQ(option(point, "Key"), "");
    EXPECT_EQ(columns_of(point), "ID GN ED EU ");
    int64_t* ids = nullptr;
    char** texts = nullptr;
    // Three rows but only two ids: the repeated id 5 is looked up once.
    ASSERT_EQ(zc2_get_indices(point, &ids, &texts), 2);
    EXPECT_EQ(ids[0], 5);
    EXPECT_EQ(ids[1], 6);
    zc2_free_request(point);

    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 3);
    const ZCAlarmEntry& a = list->entries[0];
    EXPECT_EQ(a.ID, 5);
    EXPECT_EQ(a.TM, 1700000100);
    EXPECT_EQ(a.DS, static_cast<int16_t>(0x00A4));
    EXPECT_EQ(a.AV, -3.5);
    EXPECT_EQ(a.AL, 1);
    EXPECT_EQ(a.AC, 2);
    EXPECT_EQ(a.state, 1);
    EXPECT_STREQ(a.desc, "\xb5\xcd\xcf\xde\xb1\xa8\xbe\xaf");
    EXPECT_EQ(std::string(a.GN), kLongName.substr(0, 59));
    EXPECT_STREQ(a.ED, "Drum level");
    EXPECT_EQ(std::string(a.EU), kLongUnit.substr(0, 19));
    const ZCAlarmEntry& b = list->entries[1];
    EXPECT_EQ(b.RT, 1);
    EXPECT_EQ(b.TF, 1700000300);
    EXPECT_EQ(b.TA, 1700000200);
    EXPECT_STREQ(b.desc, "\xb1\xe4" "1" "\xb1\xa8\xbe\xaf");
    // Id 6 has no row in the Point reply, so its names stay empty. The third row shares id 5, and
    // with it the first row's names.
    EXPECT_STREQ(b.GN, "");  // not in the "Point" reply
    EXPECT_EQ(list->entries[2].state, 2);
    EXPECT_STREQ(list->entries[2].GN, a.GN);
    zc2_free_alarm(list);
}

// Covers a refused alarm reply (printed, -10, no list), a reply missing AV (-10 with no output), a
// refused name lookup that still returns the list with empty names, and an empty result with only
// one scripted step, so no lookup is sent.
TEST(AlarmQueryRequests, RefusedAndMalformedReplies) {
    struct Case {
        const char* title;
        std::vector<Step> steps;
        int rc;
        bool list;
        const char* out;
    } cases[] = {
        {"alarm reply refused", {{refusal_response(-10, "no")}}, -10, false, "response error=-10\n"},
        {"alarm reply lacks a column", {{alarm_response({{5, 0, 1, 1, 0, 0, 1, 0x84, 1}}, true)}}, -10, false, ""},
        {"point lookup refused: names stay empty",
         {{alarm_response({{5, 0, 1, 1, 0, 0, 1, 0x84, 1}})}, {refusal_response(-10, "no")}}, 0, true,
         "response error=-10\n"},
        {"no rows, no lookup", {{alarm_response({})}}, 0, true, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScriptedSession s;
        s.start({}, c.steps);
        // The list pointer starts as a non-null dummy, so the check sees whether the call sets it
        // to null on failure. zc2_free_alarm is then called on the result, null included.
        ZCAlarmList* list = reinterpret_cast<ZCAlarmList*>(1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(zc2_get_real_alarm_filter(s.client, nullptr, &list), c.rc);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(list != nullptr, c.list);
        if (list && list->count > 0) {
            EXPECT_STREQ(list->entries[0].GN, "");
        }
        zc2_free_alarm(list);
    }
}

// Each call is rejected with -10 before any request goes out. A failed count writes 0, and null
// out-pointers are refused.
TEST(AlarmQueryRequests, ConditionsThatDoNotParseSendNothing) {
    ScriptedSession s;
    s.start({}, {});
    ZCAlarmList* list = reinterpret_cast<ZCAlarmList*>(1);
    EXPECT_EQ(zc2_get_real_alarm_filter(s.client, "PN not = 1", &list), -10);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(zc2_get_hist_alarm_filter(s.client, 0, 1, "A = 1 B = 2", 0, 0, &list), -10);
    int64_t count = 7;
    EXPECT_EQ(zc2_get_hist_alarm_count(s.client, 0, 1, "A =", &count), -10);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(zc2_get_hist_alarm_count(s.client, 0, 1, nullptr, nullptr), -10);
    EXPECT_EQ(zc2_get_real_alarm_filter(s.client, nullptr, nullptr), -10);
    EXPECT_EQ(zc2_get_real_alarm(s.client, "has blank", 0, &list), -10);
    s.finish();
    EXPECT_TRUE(s.requests.empty());
}

TEST(AlarmQueryRequests, CountReadsTheLastRow) {
    Mp m;
    m.raw({0x82}).str("Errno").raw({0x00}).str("Columns").raw({0x91}).column("count(*)", 5, 8, 0);
    // The 9-byte row is two big-endian words, 0 then 42, which read as one 8-byte value equal to
    // 42, plus the bitmap byte 0x01.
    m.raw({0x91, 0xc7, 0x09, 0x20}).be32(0).be32(42).raw({0x01, 0xc0});
    ScriptedSession s;
    s.start({}, {{m.b}});
    int64_t count = 7;
    ASSERT_EQ(zc2_get_hist_alarm_count(s.client, 10, 20, "DS != 0", &count), 0);
    EXPECT_EQ(count, 42);
    s.finish();
    service_t* req = read_back(s.requests.at(0));
    EXPECT_EQ(option(req, "Table"), "AAlarm");
    // A count query carries no Limit, and "DS != 0" becomes [DS 1 0 0] after the two TM bounds.
    EXPECT_EQ(option(req, "Limit"), "");
    EXPECT_EQ(columns_of(req), "count(*) ");
    EXPECT_EQ(filters_of(req), "[TM 4 10.000000 0][TM 5 20.000000 0][DS 1 0 0]");
    zc2_free_request(req);
}

// Covers three forms: a real-time query with no condition (no filters, table "Alarm"), the OEM
// form (its pattern, code and AL filters) and a history query (table "AAlarm" with TM bounds
// first).
TEST(AlarmQueryRequests, RealAlarmFormsBuildTheirConditions) {
    ScriptedSession s;
    s.start({}, {{alarm_response({})}, {alarm_response({})}, {alarm_response({})}});
    ZCAlarmList* list = nullptr;
    ASSERT_EQ(zc2_get_real_alarm(s.client, nullptr, 0, &list), 0);
    zc2_free_alarm(list);
    ASSERT_EQ(zc2_get_real_alarm_oem(s.client, "B%", "12345", 5, 2, &list), 0);
    zc2_free_alarm(list);
    ASSERT_EQ(zc2_get_hist_alarm(s.client, 1, 2, "C%", 9, &list), 0);
    zc2_free_alarm(list);
    s.finish();
    ASSERT_EQ(s.requests.size(), 3u);
    const char* want[3] = {
        "",
        "[PN 8 'B%' 0][PN 10 '^[057]123' 0][AL 0 2 0]",
        "[TM 4 1.000000 0][TM 5 2.000000 0][PN 8 'C%' 0]",
    };
    for (int i = 0; i < 3; ++i) {
        service_t* req = read_back(s.requests[i]);
        EXPECT_EQ(filters_of(req), want[i]);
        EXPECT_EQ(option(req, "Table"), i == 2 ? "AAlarm" : "Alarm");
        zc2_free_request(req);
    }
}

}  // namespace
