/*
 * Picks a command by the first argument and checks its operand count before any work starts. Wrong
 * use prints the message with the whole usage text and gives 2; failed work prints one line and
 * gives 1. The art, sheets and frames commands report through the two streams passed in, while
 * index and recognise return the tracker tool's own exit code and are not given those streams.
 */
#include "tools/cards/Cli.h"

#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "engine/core/Paths.h"
#include "game/data/GameEnums.h"
#include "platform/tracking/TrackerTools.h"
#include "tools/cards/CardArt.h"
#include "tools/cards/Frames.h"
#include "tools/cards/Sheets.h"

namespace cards {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: sunbun-cards COMMAND ...\n"
    "  art OUTDIR                  draw the 200 card pictures OUTDIR/card_NNN.png and OUTDIR/thumbs/card_NNN.png\n"
    "  sheets OUTDIR [CARDDIR]     printable A4 pages at 300 dpi (OUTDIR/page_NN.png), from the pictures in\n"
    "                              CARDDIR or, without it, freshly drawn\n"
    "  index IMAGEDIR OUTFILE      write the tracker data of every card_NNN.png in IMAGEDIR\n"
    "  recognise DATAFILE FRAME... recognise cards in still frames; one line per frame, then median_ms= p99_ms=\n"
    "  frames OUTDIR CARD...       camera pictures OUTDIR/frame_NNNN.png (640x480) of each card picture CARD\n"
    "                              lying on a desk for two seconds, each followed by the desk alone\n"
    "                              (a camera for `sunbun --camera`)\n"
    "  --help                      this text\n"
    "The run's models are read from the game's data folder (SUNBUN_DATA_DIR, else the checkout's content/).\n";

// Returns the exit code so that a caller can report and leave in one statement; failed works the
// same way but leaves out the usage text, which would bury the reason.
int wrongUse(std::ostream& err, const std::string& message) {
    err << "sunbun-cards: " << message << "\n" << kUsage;
    return 2;
}

int failed(std::ostream& err, const std::string& message) {
    err << "sunbun-cards: " << message << "\n";
    return 1;
}

sb::Result<ArtSources> sources() { return loadArtSources(sb::Paths::defaults().dataDir); }

int art(const fs::path& outDir, std::ostream& out, std::ostream& err) {
    auto s = sources();
    if (!s) return failed(err, s.error().message);
    if (auto r = writeArt(outDir, *s); !r) return failed(err, r.error().message);
    out << "wrote " << game::kCardCount << " card pictures and thumbnails to " << outDir.string() << "\n";
    return 0;
}

// An empty cardDir means the pictures are drawn here. Either way all of them are held in memory
// before the first page is written, so a bad picture stops the command with no page made.
int sheets(const fs::path& outDir, const fs::path& cardDir, std::ostream& out, std::ostream& err) {
    // Loaded first, so that a missing font is reported before the slow work on the pictures.
    auto font = Font::loadDefault();
    if (!font) return failed(err, font.error().message);
    std::vector<cv::Mat> pictures;
    if (cardDir.empty()) {
        auto s = sources();
        if (!s) return failed(err, s.error().message);
        for (int n = 0; n < game::kCardCount; ++n) pictures.push_back(drawCard(n, *s));
    } else {
        // Pictures are added in number order, so the position in the vector is the card number;
        // the callback below relies on that.
        for (int n = 0; n < game::kCardCount; ++n) {
            const fs::path file = cardDir / cardFileName(n);
            cv::Mat picture = cv::imread(file.string(), cv::IMREAD_COLOR);
            // imread reports a missing or undecodable file by an empty picture, not by an
            // exception.
            if (picture.empty())
                return failed(err, "card picture '" + file.string() + "' cannot be read; make the pictures with `sunbun-cards art`");
            // The size must match exactly; a picture of another size is refused here, not scaled.
            if (picture.cols != kCardWidth || picture.rows != kCardHeight)
                return failed(err, "card picture '" + file.string() + "' is " + std::to_string(picture.cols) + "x" +
                                       std::to_string(picture.rows) + ", not " + std::to_string(kCardWidth) + "x" +
                                       std::to_string(kCardHeight) + "; redraw it with `sunbun-cards art`");
            pictures.push_back(std::move(picture));
        }
    }
    // The callback refers to the local vector, so it may be called only while this function runs.
    // Returning a cv::Mat copies its header and shares the pixels.
    auto r = writeSheets(outDir, [&](int n) { return pictures[static_cast<size_t>(n)]; }, *font);
    if (!r) return failed(err, r.error().message);
    out << "wrote " << pageCount() << " pages to " << outDir.string() << "\n";
    return 0;
}

}  // namespace

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return wrongUse(err, "no command given");
    const std::string& command = args[0];
    // Counts what follows the command word; args is known not to be empty here, so the subtraction
    // cannot wrap round.
    const size_t operands = args.size() - 1;
    if (command == "--help" || command == "-h" || command == "help") {
        out << kUsage;
        return 0;
    }
    if (command == "art") {
        if (operands != 1) return wrongUse(err, "art takes one folder: sunbun-cards art OUTDIR");
        return art(args[1], out, err);
    }
    if (command == "sheets") {
        if (operands != 1 && operands != 2) return wrongUse(err, "sheets takes OUTDIR and optionally CARDDIR");
        // The empty path stands for a CARDDIR that was not given, so an empty string passed as
        // CARDDIR also leads to fresh drawing.
        return sheets(args[1], operands == 2 ? fs::path(args[2]) : fs::path(), out, err);
    }
    if (command == "index") {
        if (operands != 2) return wrongUse(err, "index takes IMAGEDIR and OUTFILE");
        return sb::platform::indexCommand(args[1], args[2]);
    }
    if (command == "recognise") {
        if (operands < 2) return wrongUse(err, "recognise takes DATAFILE and at least one FRAME");
        // Skips the command and DATAFILE; the check above guarantees that at least one frame is
        // left.
        return sb::platform::recogniseCommand(args[1], std::vector<fs::path>(args.begin() + 2, args.end()));
    }
    if (command == "frames") {
        if (operands < 2) return wrongUse(err, "frames takes OUTDIR and at least one CARD picture");
        // Here too the list starts after the command and the folder, and the cards appear in the
        // order they were typed.
        auto written = writeFrames(args[1], std::vector<fs::path>(args.begin() + 2, args.end()));
        if (!written) return failed(err, written.error().message);
        out << "wrote " << *written << " camera pictures to " << args[1] << "\n";
        return 0;
    }
    return wrongUse(err, "unknown command '" + command + "'");
}

}  // namespace cards
