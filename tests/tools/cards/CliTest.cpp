// sunbun-cards' command line: help, wrong use (exit 2 with what the command takes) and
// failed work (exit 1 naming the file).
#include "tools/cards/Cli.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

namespace cards {
namespace {

namespace fs = std::filesystem;

struct CliRun {
    int code;
    std::string out, err;
};

// runCli takes its output streams as arguments, so a command can run inside the test process, and
// the exit code and both texts come back together for one set of checks.
CliRun run(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = runCli(args, out, err);
    return {code, out.str(), err.str()};
}

TEST(CardsCli, HelpListsTheFourCommands) {
    for (const char* flag : {"--help", "-h"}) {
        const CliRun r = run({flag});
        EXPECT_EQ(r.code, 0);
        for (const char* command : {"art OUTDIR", "sheets OUTDIR", "index IMAGEDIR OUTFILE", "recognise DATAFILE FRAME..."})
            EXPECT_NE(r.out.find(command), std::string::npos) << command;
        EXPECT_TRUE(r.err.empty());
    }
}

TEST(CardsCli, WrongUseExitsTwoSayingWhatTheCommandTakes) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Too few and too many arguments are both tried where a command has an upper limit: "index"
    // fails with one argument and with three. The empty list is the program started with no
    // arguments at all.
    const Case cases[] = {
        {{}, "no command given"},
        {{"draw", "x"}, "unknown command 'draw'"},
        {{"art"}, "art takes one folder"},
        {{"art", "a", "b"}, "art takes one folder"},
        {{"sheets"}, "sheets takes OUTDIR"},
        {{"sheets", "a", "b", "c"}, "sheets takes OUTDIR"},
        {{"index", "images"}, "index takes IMAGEDIR and OUTFILE"},
        {{"index", "a", "b", "c"}, "index takes IMAGEDIR and OUTFILE"},
        {{"recognise", "cards.trk"}, "recognise takes DATAFILE and at least one FRAME"},
        {{"frames"}, "frames takes OUTDIR and at least one CARD picture"},
        {{"frames", "camera"}, "frames takes OUTDIR and at least one CARD picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun r = run(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The usage text belongs on the error stream here, and the output stream must stay empty
        // so that a caller reading it gets no stray text.
        EXPECT_NE(r.err.find("usage: sunbun-cards"), std::string::npos);
        EXPECT_TRUE(r.out.empty());
    }
}

class CardsCliFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder, which TearDown deletes whole.
        m_dir = fs::temp_directory_path() / ("sunbun-cards-cli-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_F(CardsCliFiles, SheetsFromAFolderWithoutThePicturesNamesTheMissingOne) {
    const CliRun r = run({"sheets", (m_dir / "pages").string(), (m_dir / "nothing").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find((m_dir / "nothing" / "card_000.png").string()), std::string::npos) << r.err;
    // No page may be left behind when the very first card picture is missing.
    EXPECT_FALSE(fs::exists(m_dir / "pages" / "page_01.png"));
}

TEST_F(CardsCliFiles, ArtIntoAFolderThatCannotBeMadeFailsNamingIt) {
    // A path below a plain file cannot become a folder, whoever runs the test, so this fails even
    // where permissions are not enforced, as for root.
    std::ofstream(m_dir / "plain-file") << "not a folder";
    const CliRun r = run({"art", (m_dir / "plain-file" / "cards").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find((m_dir / "plain-file" / "cards").string()), std::string::npos) << r.err;
}

}  // namespace
}  // namespace cards
