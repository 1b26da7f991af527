// The --where conditions of zccli select.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/zccli_where.h"

namespace {

TEST(WhereText, ColumnOperatorValueAndRelation) {
    struct Case {
        const char* text;
        const char* column;
        int op;
        const char* value;
        int relation;
    };
    const std::vector<Case> cases = {
        {"GN = UNIT1.GEN.MW", "GN", 0, "UNIT1.GEN.MW", 0},
        {"AV>=2.5", "AV", 4, "2.5", 0},
        {"AV<-1", "AV", 3, "-1", 0},
        {"DS != 0", "DS", 1, "0", 0},
        {"DS <> 0", "DS", 1, "0", 0},
        {"AV > 3", "AV", 2, "3", 0},
        {"AV <= 3", "AV", 5, "3", 0},
        {"GN LIKE 'UNIT1.%'", "GN", 8, "'UNIT1.%'", 0},
        {"GN not like 'X%'", "GN", 9, "'X%'", 0},
        {"RT in (0, 1)", "RT", 6, "(0, 1)", 0},
        {"RT not in(0,1)", "RT", 7, "(0,1)", 0},
        {"ED regexp '^Drum'", "ED", 10, "'^Drum'", 0},
        {"or GN = A B", "GN", 0, "A B", 1},
        {"OR EU=MW", "EU", 0, "MW", 1},
        {"and EU = MW", "EU", 0, "MW", 0},
        {"likely = 1", "likely", 0, "1", 0},
    };
    for (const Case& c : cases) {
        zccli::Where w;
        std::string error;
        ASSERT_TRUE(zccli::parse_where(c.text, w, error)) << c.text << ": " << error;
        EXPECT_EQ(w.column, c.column) << c.text;
        EXPECT_EQ(w.op, c.op) << c.text;
        EXPECT_EQ(w.value, c.value) << c.text;
        EXPECT_EQ(w.relation, c.relation) << c.text;
    }
}

TEST(WhereText, IncompleteConditionsAreRefused) {
    for (const char* text : {"", "GN", "GN =", "= 5", "GN ~ 5", "GN like", "or"}) {
        zccli::Where w;
        std::string error;
        EXPECT_FALSE(zccli::parse_where(text, w, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

}  // namespace
