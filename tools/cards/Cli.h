#pragma once
// The sunbun-cards command line: `art`, `sheets`, `index`, `recognise`, `frames` and `--help`.
// main() hands its arguments here; tests call it directly with their own streams.

#include <ostream>
#include <string>
#include <vector>

namespace cards {

// `args` without the program name. Returns the exit code: 0 done, 1 the work failed
// (a file missing or unwritable: the message names it), 2 wrong use (the message says
// what the command takes).
int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cards
