// The condition texts of the alarm queries: every documented example and
// the malformed ones as a table of cases; the texts the name-pattern forms
// build; the alarm state and description a status word gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "services/zc_alarm_query.h"
#include "services/zc_alarm_text.h"
#include "services/zc_condition_parser.h"

namespace {

// One row of the parse table: the text, whether zc_parse_condition accepts it, and the filters it
// must yield in order. The filters are only compared when parses is true.
struct ConditionCase {
    const char* text;
    bool parses;
    std::vector<ZCCondition> filters;
};

// Compares all four fields the table sets: the name, the operator code, the value text, and the
// relation that joins the filter to the one before it.
bool same(const ZCCondition& a, const ZCCondition& b) {
    return a.name == b.name && a.op == b.op && a.value == b.value && a.relation == b.relation;
}

// Renders the parsed filters as "[name op value relation]" so that a failed comparison prints what
// the parser actually produced.
std::string show(const std::vector<ZCCondition>& fs) {
    std::string out;
    for (const ZCCondition& f : fs)
        out += "[" + f.name + " " + std::to_string(f.op) + " " + f.value + " " + std::to_string(f.relation) + "]";
    return out;
}

TEST(ConditionParser, TextsToFilters) {
    // Operator codes the table expects: = 0, != 1, > 2, < 3, >= 4, <= 5, in 6, not in 7, like 8,
    // not like 9, regexp 10. Relation 0 is "and", also on the first filter, and 1 is "or". Values
    // keep their quotes and their parentheses, nested ones included. Keywords match in any case,
    // and any whitespace separates tokens. A dangling "and" is accepted. "<>", "xor", "contains",
    // "not" before "=", and two filters without a joiner are refused.
    const ConditionCase cases[] = {
        {"AL = 3 and PN like 'A%'", true, {{"AL", 0, "3", 0}, {"PN", 8, "'A%'", 0}}},
        {"AL=3 or DS != 0", true, {{"AL", 0, "3", 0}, {"DS", 1, "0", 1}}},
        {"PN not like 'X%'", true, {{"PN", 9, "'X%'", 0}}},
        {"PN NOT LIKE 'X%' OR ID not in (1, 2)", true, {{"PN", 9, "'X%'", 0}, {"ID", 7, "(1, 2)", 1}}},
        {"ID in (1, (2), 3) and AL>=2", true, {{"ID", 6, "(1, (2), 3)", 0}, {"AL", 4, "2", 0}}},
        {"TM>1 AND TM<2 and TM<=3", true, {{"TM", 2, "1", 0}, {"TM", 3, "2", 0}, {"TM", 5, "3", 0}}},
        {"PN regexp '^[057]123'", true, {{"PN", 10, "'^[057]123'", 0}}},
        {"  \tGN\nLIKE\r\"W3%\"  ", true, {{"GN", 8, "\"W3%\"", 0}}},
        {"A!=1", true, {{"A", 1, "1", 0}}},
        {"A = 1 and", true, {{"A", 0, "1", 0}}},
        {"", true, {}},
        {"   ", true, {}},
        {"PN not = 1", false, {}},
        {"A = 1 B = 2", false, {}},
        {"A", false, {}},
        {"A =", false, {}},
        {"A not", false, {}},
        {"A not like", false, {}},
        {"A contains 1", false, {}},
        {"A <> 1", false, {}},
        {"A = 1 xor B = 2", false, {}},
    };
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<ZCCondition> got;
        ASSERT_EQ(zc_parse_condition(c.text, got), c.parses);
        // The expected filters of a refused text are not checked.
        if (!c.parses) continue;
        ASSERT_EQ(got.size(), c.filters.size()) << show(got);
        for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(same(got[i], c.filters[i])) << show(got);
    }
    // A null text is treated like the empty one: it is accepted and yields no filters.
    std::vector<ZCCondition> none;
    EXPECT_TRUE(zc_parse_condition(nullptr, none));
    EXPECT_TRUE(none.empty());
}

TEST(ConditionParser, NamePatternForms) {
    struct Case {
        const char* pattern;
        std::string regexp;
        unsigned level;
        const char* text;
    } cases[] = {
        {nullptr, "", 0, ""},
        {nullptr, "", 9, ""},
        {nullptr, "", 8, "AL=8"},
        {"A%", "", 3, "PN like 'A%' and AL=3"},
        {"A%", "^[057]123", 1, "PN like 'A%' and PN regexp '^[057]123' and AL=1"},
        {nullptr, "^[0-9]", 0, "PN regexp '^[0-9]'"},
    };
    // The expected texts join "PN like" for the pattern, "PN regexp" for the regexp and "AL=" for
    // the level with " and ", in that order, skipping empty parts. Levels 0 and 9 add no AL term,
    // so with neither a pattern nor a regexp the text is empty.
    for (const Case& c : cases) EXPECT_EQ(zc_alarm_condition(c.pattern, c.regexp, c.level), c.text);
    // Worked cases of the regexp prefix: 5 gives the class [057], 7 gives [0567], 9 gives [0129],
    // 0 gives [0-9], and 10 gives an empty pattern. After the bracket comes "123" for "12345", "7"
    // for "7", and nothing for null or "".
    EXPECT_EQ(zc_oem_pattern(5, "12345"), "^[057]123");
    EXPECT_EQ(zc_oem_pattern(7, nullptr), "^[0567]");
    EXPECT_EQ(zc_oem_pattern(0, "7"), "^[0-9]7");
    EXPECT_EQ(zc_oem_pattern(10, nullptr), "");
    EXPECT_EQ(zc_oem_pattern(9, ""), "^[0129]");
}

TEST(AlarmText, StateAndDescriptionFromTheStatusWord) {
    struct Case {
        int32_t rt;
        uint16_t ds;
        int32_t state;
        const char* desc;
    } cases[] = {
        {0, 0x00A4, 1, "\xb5\xcd\xcf\xde\xb1\xa8\xbe\xaf"},
        {0, 0x0024, 2, "\xb1\xa8\xbe\xaf\xbb\xd6\xb8\xb4"},
        {0, 0x0088, 3, "\xb8\xdf\xcf\xde\xb1\xa8\xbe\xaf"},
        {0, 0x00B4, 1, "\xb5\xcd" "2" "\xcf\xde\xb1\xa8\xbe\xaf"},
        {0, 0x0086, 3, "\xb5\xcd" "3" "\xcf\xde\xb1\xa8\xbe\xaf"},
        {0, 0x009A, 3, "\xb8\xdf" "4" "\xcf\xde\xb1\xa8\xbe\xaf"},
        {0, 0x80A8, 1, "\xca\xfd\xbe\xdd\xb3\xac\xca\xb1"},
        {0, 0x0288, 3, "\xd6\xca\xc1\xbf\xbb\xb5"},
        {1, 0x00A0, 1, "\xb1\xe4" "0" "\xb1\xa8\xbe\xaf"},
        {1, 0x0081, 3, "\xb1\xe4" "1" "\xb1\xa8\xbe\xaf"},
        {0, 0x0080, 3, "\xce\xb4\xd6\xaa\xb1\xa8\xbe\xaf"},
        {0, 0x0000, 0, "\xb1\xa8\xbe\xaf\xbb\xd6\xb8\xb4"},
    };
    // Each status word is checked for both its state code and its description. The expected states
    // are 0 for the zero word and 1, 2 or 3 for the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ds);
        EXPECT_EQ(zc_alarm_state(c.ds), c.state);
        EXPECT_STREQ(zc_alarm_description(c.rt, c.ds), c.desc);
        // Every expected description stays under 32 bytes, so a text table that grows past that
        // length fails here.
        EXPECT_LT(std::strlen(c.desc), 32u);
    }
}

}  // namespace
