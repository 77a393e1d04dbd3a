// Schema versions of the server's database.

#include "server/Store.h"
#include "tests/server/ServerHarness.h"

#include <gtest/gtest.h>

namespace server::test {
namespace {

TEST(StoreTest, MigrationRunsOnceAndKeepsDataAcrossRestarts) {
    const auto dir = makeTempDir("sunbun-store");
    const std::string path = (dir / "sunbun.db").string();
    {
        auto db = openSqlite(path);
        ASSERT_TRUE(db.ok()) << db.error().message;
        Store store(**db);
        ASSERT_TRUE(store.migrate().ok());
        ASSERT_TRUE(store.createAccount("kid@example.com", "hash", 1).value());
    }
    auto db = openSqlite(path);
    ASSERT_TRUE(db.ok());
    Store store(**db);
    auto again = store.migrate();
    ASSERT_TRUE(again.ok()) << again.error().message;
    auto account = store.findAccount("kid@example.com");
    ASSERT_TRUE(account.ok());
    ASSERT_TRUE(account->has_value());
    EXPECT_EQ((*account)->passwordHash, "hash");

    auto lease = (*db)->acquire();
    ASSERT_TRUE(lease.ok());
    auto version = (*lease)->query("SELECT version FROM schema_version");
    ASSERT_TRUE(version.ok());
    ASSERT_EQ(version->size(), 1u);
    EXPECT_EQ(version->front().integer(0), Store::schemaVersion());

    // A database from a newer server is refused rather than misread.
    ASSERT_TRUE((*lease)->query("UPDATE schema_version SET version = 999").ok());
    auto refused = store.migrate();
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("newer"), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace server::test
