#pragma once
// The card tracker's two command-line tools, run by `sunbun-cards` (tools/cards
// dispatches its `index` and `recognise` commands here): writing the tracker data of
// a folder of card pictures, and recognising cards in still frames as the game does.
// Both print their messages to stdout/stderr and return the program's exit code
// (0 done, 1 bad input, 2 wrong use).

#include <filesystem>
#include <vector>

namespace sb::platform {

// sunbun-cards index IMAGEDIR OUTFILE: reads every card_NNN.png in IMAGEDIR (NNN the
// card number) and writes one tracker data file holding all of them.
int indexCommand(const std::filesystem::path& imageDir, const std::filesystem::path& outFile);

// sunbun-cards recognise DATAFILE FRAME...: single-threaded, one line per frame
// "FRAME ID x0 y0 x1 y1 x2 y2 x3 y3" (ID -1 and no corners when no card is recognised;
// the card picture's outer corners TL, TR, BR, BL in frame pixels, pixel centres at
// integers), then "median_ms=... p99_ms=..." over the frames' recognition times.
int recogniseCommand(const std::filesystem::path& dataFile, const std::vector<std::filesystem::path>& frames);

}  // namespace sb::platform
