// Schema versions of the server's database, saves committed in groups, and the
// SQLite connection's kept statements.

#include "server/Store.h"
#include "tests/server/ServerHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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

struct StoreFixture {
    std::filesystem::path dir = makeTempDir("sunbun-store");
    std::unique_ptr<Database> db;
    std::unique_ptr<Store> store;

    StoreFixture() {
        auto opened = openSqlite((dir / "sunbun.db").string());
        EXPECT_TRUE(opened.ok()) << opened.error().message;
        db = std::move(opened.value());
        store = std::make_unique<Store>(*db);
        EXPECT_TRUE(store->migrate().ok());
    }
    ~StoreFixture() {
        store.reset();
        db.reset();
        std::filesystem::remove_all(dir);
    }
    int64_t addUser(int i) {
        User u;
        u.email = "kid" + std::to_string(i) + "@example.com";
        u.name = "kid" + std::to_string(i);
        u.userKey = "key" + std::to_string(i);
        u.uuid = "uuid" + std::to_string(i);
        EXPECT_EQ(store->createUser(u, u.name, 1).value(), CreateUserOutcome::Created);
        return store->userByEmail(u.email).value()->id;
    }
};

// Many threads save at once, so saves share transactions: each answered save is
// stored, each user's last save wins, and a save that cannot be stored (a user that
// does not exist breaks the foreign key) fails alone, never the saves grouped with it.
TEST(StoreTest, ConcurrentSavesAreEachCommittedAndAFailingOneFailsAlone) {
    StoreFixture f;
    constexpr int kThreads = 12, kSaves = 150;
    std::vector<int64_t> ids;
    for (int t = 0; t < kThreads; ++t) ids.push_back(f.addUser(t));
    const int64_t missingUser = 999999;
    std::atomic<int> wrongOutcomes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kSaves; ++i) {
                const bool bad = t % 3 == 0 && i % 5 == 0;  // interleaved with good saves of other threads
                const std::string text = "{\"t\":" + std::to_string(t) + ",\"i\":" + std::to_string(i) + "}";
                auto r = f.store->putSave(bad ? missingUser : ids[t], text, i);
                if (r.ok() == bad) ++wrongOutcomes;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrongOutcomes.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        auto saved = f.store->getSave(ids[t]);
        ASSERT_TRUE(saved.ok() && saved->has_value());
        EXPECT_EQ(**saved, "{\"t\":" + std::to_string(t) + ",\"i\":" + std::to_string(kSaves - 1) + "}");
    }
    EXPECT_FALSE(f.store->getSave(missingUser).value().has_value());
}

// Statements are kept per connection: one that failed half way, or more distinct
// statements than are kept, must leave every statement usable with fresh values.
TEST(StoreTest, KeptStatementsStayUsableAfterFailuresAndEviction) {
    StoreFixture f;
    auto lease = f.db->acquire();
    ASSERT_TRUE(lease.ok());
    Connection& c = **lease;
    const int64_t id = f.addUser(1);
    ASSERT_TRUE(f.store->putSave(id, "first", 1).ok());
    const char* insert = "INSERT INTO saves (user_id, save_data, updated_at) VALUES ($1, $2, $3)";
    EXPECT_FALSE(c.query(insert, {id, std::string("duplicate"), int64_t{2}}).ok());  // primary key taken
    EXPECT_FALSE(c.query(insert, {int64_t{0}, std::string("orphan"), int64_t{2}}).ok());  // no user 0
    auto select = "SELECT save_data FROM saves WHERE user_id = $1";
    for (int i = 0; i < 200; ++i) {  // distinct statements, far more than are kept
        auto r = c.query("SELECT " + std::to_string(i) + " + $1", {int64_t{1}});
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(r->front().integer(0), i + 1);
        if (i % 50 == 0) {
            auto saved = c.query(select, {id});
            ASSERT_TRUE(saved.ok() && saved->size() == 1);
            EXPECT_EQ(saved->front().text(0), "first");
        }
    }
    ASSERT_TRUE(f.store->putSave(id, "second", 3).ok());
    auto saved = c.query(select, {id});
    ASSERT_TRUE(saved.ok() && saved->size() == 1);
    EXPECT_EQ(saved->front().text(0), "second");
}

}  // namespace
}  // namespace server::test
