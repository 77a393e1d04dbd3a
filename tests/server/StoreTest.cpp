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

// Attempts counted in the database: the same sliding window as in memory, both keys
// counted together or not at all, and attempts that left the window swept away.
TEST(StoreTest, AttemptsCountedInTheDatabaseFollowTheSlidingWindow) {
    StoreFixture f;
    // One address allowing 5 attempts a minute, each account 2.
    auto admit = [&](const std::string& account, int64_t now) {
        auto wait = f.store->admitAttempt({{1, "127.0.0.1", 5}, {0, account + "@example.com", 2}}, now, 60);
        EXPECT_TRUE(wait.ok()) << wait.error().message;
        return wait.ok() ? *wait : -1;
    };
    struct Step {
        const char* account;
        int64_t now;
        int64_t wait;
    } steps[] = {
        {"kid", 100, 0},    {"kid", 130, 0},
        {"kid", 140, 20},   // two within 60 s: the one at 100 leaves at 160
        {"kid", 159, 1},    {"kid", 160, 0},  // counted; 130 is now the oldest
        {"kid", 161, 29},   {"other", 161, 0}, {"other", 162, 0},
        {"other", 163, 58},  // the account's limit, and the address is not counted for it
        {"third", 163, 0},   // the address's fifth: 130, 160, 161, 162, 163
        {"fourth", 164, 26},  // the address's limit, though the account is fresh
        {"kid", 190, 0},     // 130 left both windows
        {"kid", 191, 29},
    };
    for (const Step& s : steps) EXPECT_EQ(admit(s.account, s.now), s.wait) << s.account << " at " << s.now;

    auto lease = f.db->acquire();
    ASSERT_TRUE(lease.ok());
    auto rows = [&] { return (*lease)->query("SELECT COUNT(*) FROM attempts").value().front().integer(0); };
    EXPECT_EQ(rows(), 10) << "each key keeps only what is live and was counted, never a refused attempt";
    ASSERT_TRUE(f.store->forgetAttempts(249, 60).ok());
    EXPECT_EQ(rows(), 2) << "the address's and kid's attempts at 190 are still in the window";
    ASSERT_TRUE(f.store->forgetAttempts(250, 60).ok());
    EXPECT_EQ(rows(), 0);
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
