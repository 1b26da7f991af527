// The scheme command against scripted replies: the request bytes, what a
// successful reply leaves in the registry entry, and every way a reply can
// fail ("load scheme error", entry not loaded, retried by the next load).
#include <gtest/gtest.h>

#include "connection/zc_address_registry.h"
#include "loader_fixture.h"
#include "schema/zc_loaders.h"
#include "schema/zc_scheme_registry.h"

using namespace registry_test;

namespace {

// Members initialise in declaration order, so sc must come before entry, which is looked up by the
// scripted connection's host and port.
struct SchemeLoad : ::testing::Test {
    ScriptedConnection sc;
    ZCRegistryEntry& entry = registry_entry(sc.connection->host, sc.connection->port);

    // Stderr is captured around the load so tests can check for the "load scheme error" line; the
    // load's return code is passed through unchanged.
    int load_capturing(std::string& err) {
        testing::internal::CaptureStderr();
        int rc = load_scheme(entry, *sc.connection);
        err = testing::internal::GetCapturedStderr();
        return rc;
    }
};

TEST_F(SchemeLoad, SendsTheSchemeRequestAndFillsTheEntry) {
    // Server and scheme versions differ here so the test can tell which reply field landed in
    // which part of the entry.
    sc.reply(scheme_reply(0x30105, 0x030201, "UTF-8", plant_classes()));
    std::string err;
    ASSERT_EQ(load_capturing(err), 0);
    EXPECT_EQ(err, "");
    // Exactly one request, byte-equal to the expected scheme request, and every scripted reply
    // byte consumed.
    ASSERT_EQ(sc.requests().size(), 1u);
    EXPECT_EQ(sc.requests()[0], scheme_request());
    EXPECT_TRUE(sc.all_replies_read());

    ZCRegistryScheme taken = registry_scheme(entry);
    EXPECT_TRUE(taken.loaded);
    EXPECT_EQ(taken.server_version, 0x30105);
    ASSERT_NE(taken.scheme, nullptr);
    EXPECT_EQ(taken.scheme->version(), 0x030201);
    EXPECT_EQ(taken.scheme->charset(), "UTF-8");
    // Received order, the built-in "IdName" appended.
    std::vector<std::string> names;
    for (const auto& c : taken.scheme->classes()) names.push_back(c->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Root", "DB", "Server", "Node", "Link", "AX", "IdName"}));
}

TEST_F(SchemeLoad, TheBuiltInIdNameClassHasItsFixedLayout) {
    sc.reply(scheme_reply(kVersion, kVersion, "UTF-8", plant_classes()));
    std::string err;
    ASSERT_EQ(load_capturing(err), 0);
    const ZCClass* id_name = registry_scheme(entry).scheme->class_of_kind(14);
    ASSERT_NE(id_name, nullptr);
    EXPECT_EQ(id_name->name(), "IdName");
    EXPECT_EQ(id_name->version(), kVersion);
    // ID sits at offset 0 and the 60-byte PN at offset 4, so the two fields end at byte 64, one
    // short of the 65-byte area.
    EXPECT_EQ(id_name->area_size(1), 65);
    EXPECT_EQ(id_name->find_field("ID")->offset(), 0);
    EXPECT_EQ(id_name->find_field("PN")->offset(), 4);
    EXPECT_EQ(id_name->find_field("PN")->width(), 60);
}

TEST_F(SchemeLoad, AKindZeroClassIsClonedAsDatabaseWhenKindOneIsMissing) {
    // Without the DB class the scheme has no class of kind 1, which makes the loader produce one
    // from the class of kind 0.
    sc.reply(scheme_reply(kVersion, kVersion, "GBK", plant_classes(false)));
    std::string err;
    ASSERT_EQ(load_capturing(err), 0);
    auto scheme = registry_scheme(entry).scheme;
    ASSERT_GE(scheme->classes().size(), 2u);
    const ZCClass& database = *scheme->classes()[1];
    EXPECT_EQ(database.name(), "Database");
    EXPECT_EQ(database.kind(), 1);
    EXPECT_EQ(scheme->class_of_kind(1), &database);
    EXPECT_EQ(database.area_size(1), scheme->class_of_kind(0)->area_size(1));
    EXPECT_EQ(database.fields().size(), scheme->class_of_kind(0)->fields().size());
    EXPECT_TRUE(database.double_byte());  // the scheme's charset
}

TEST_F(SchemeLoad, ALoadedEntryIsNotAskedAgain) {
    sc.reply(scheme_reply(kVersion, kVersion, "UTF-8", plant_classes()));
    std::string err;
    ASSERT_EQ(load_capturing(err), 0);
    auto first = registry_scheme(entry).scheme;
    // No reply is scripted for the second load, so it can pass only by sending nothing and keeping
    // the same scheme object.
    ASSERT_EQ(load_capturing(err), 0);
    EXPECT_EQ(sc.requests().size(), 1u);
    EXPECT_EQ(registry_scheme(entry).scheme, first);
}

// How far a broken reply gets decides what the entry keeps: the server
// version once the head was read, the partial scheme once the preamble was.
struct BrokenReply {
    const char* what;
    Bytes reply;
    // Expected server version in the entry after the failed load.
    int32_t version;  // the entry's server version afterwards
    // Whether a partial scheme object is left in the entry.
    bool scheme_stored;
};

// Keeps the first n bytes; n must not exceed the size of b.
Bytes cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(n)); }

// initial is the version an entry keeps when no head was read, and sent is the version inside the
// good reply, so the expected version shows whether the head got through.
std::vector<BrokenReply> broken_replies() {
    Bytes good = scheme_reply(0x30155, kVersion, "UTF-8", plant_classes());
    Bytes wrong_end = good;
    // Flipping the lowest bit of the last byte spoils only the closing marker, leaving the rest of
    // the reply intact.
    wrong_end.back() ^= 1;
    Bytes wrong_magic = good;
    wrong_magic[0] = 0x11;
    Bytes error_reply = cat({be32(0x10203040), be32(0xFFFFFFFF), be32(0), be32(0x10203040)});
    // The first 16 bytes of the good reply (marker, zero, two versions), then the charset, a zero
    // word and a class count of 0xFFFFFFFF, which is -1 as a signed 32-bit value.
    Bytes negative = cat({cut(good, 16), str16("UTF-8"), be32(0), be32(0xFFFFFFFF)});
    const int32_t initial = 0x30000, sent = 0x30155;
    return {
        {"wrong magic", wrong_magic, initial, false},
        {"head cut short", cut(good, 12), initial, false},
        // The error reply's 16 bytes pass as a head whose version is 0.
        {"error reply", error_reply, 0, false},
        {"after the head", cut(good, 16), sent, false},
        {"negative class count", negative, sent, false},
        {"inside a class", cut(good, 60), sent, true},
        {"before the end", cut(good, good.size() - 4), sent, true},
        {"wrong end", wrong_end, sent, true},
        {"nothing", {}, initial, false},
    };
}

TEST_F(SchemeLoad, EveryBrokenReplyFailsWithItsLineAndLeavesTheEntryUnloaded) {
    for (const BrokenReply& c : broken_replies()) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh connection and registry entry so that no case sees another's
        // loaded or partial state.
        ScriptedConnection local;
        ZCRegistryEntry& e = registry_entry(local.connection->host, local.connection->port);
        if (!c.reply.empty()) local.reply(c.reply);
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_scheme(e, *local.connection), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "load scheme error\n");
        ZCRegistryScheme taken = registry_scheme(e);
        EXPECT_FALSE(taken.loaded);
        EXPECT_EQ(taken.server_version, c.version);
        EXPECT_EQ(taken.scheme != nullptr, c.scheme_stored);
        // The loader keeps its hands off the connection's state.
        EXPECT_EQ(local.connection->state, ZCConnection::kReady);
    }
}

TEST_F(SchemeLoad, AFailedLoadIsRetriedAndReplacesThePartialScheme) {
    Bytes good = scheme_reply(kVersion, kVersion, "UTF-8", plant_classes());
    // Cutting the 4-byte closing marker leaves a partial scheme stored but the entry not loaded.
    sc.reply(cut(good, good.size() - 4));
    std::string err;
    ASSERT_EQ(load_capturing(err), 1);
    auto partial = registry_scheme(entry).scheme;
    ASSERT_NE(partial, nullptr);
    // The retry sends a second scheme request and swaps in a new scheme object instead of
    // extending the partial one.
    sc.reply(good);
    ASSERT_EQ(load_capturing(err), 0);
    EXPECT_EQ(err, "");
    ZCRegistryScheme taken = registry_scheme(entry);
    EXPECT_TRUE(taken.loaded);
    EXPECT_NE(taken.scheme, partial);
    EXPECT_EQ(sc.requests().size(), 2u);
}

}  // namespace
