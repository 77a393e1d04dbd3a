// sunbun-cards: the printed card set's pictures and pages, and the scanner's tracker
// data. Everything is in Cli.cpp; see tools/cards/README.md.
#include <iostream>

#include "tools/cards/Cli.h"

int main(int argc, char** argv) { return cards::runCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr); }
