// A run over one folder, as the window makes it, for the tests that stop and kill it:
//   frz_kill_child <folder> [<stop> [<count file> [<batch>]]]
// <stop> is where the run stops itself for the parent to kill or resume it: it writes
// "fermo" on its standard output and waits for a line on its standard input. A number
// k, the k-th point of the run (every file operation, and the middle of every write), or
// "<operation>:<k>", before the k-th call of that operation; "0" never stops. The count file
// receives the number of points the run went through ("-" for none). <batch> is how many files
// a batch takes at most (the window's own limits when left out). Exits with 3, touching
// nothing, when another run holds the folder.
#include "converter/engine/Blocco.h"
#include "converter/engine/ConvertiFile.h"
#include "converter/engine/Recupero.h"
#include "converter/tests/FaultyIo.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 5)
        return 2;
    const std::string folder = argv[1];
    const std::string stop = argc > 2 ? argv[2] : "0";
    const auto colon = stop.find(':');
    const std::string stopOp = colon == std::string::npos ? std::string() : stop.substr(0, colon);
    const long stopAt = std::stol(colon == std::string::npos ? stop : stop.substr(colon + 1));

    long points = 0;
    std::map<std::string, long> calls;
    const auto point = [&](const std::string& op) {
        ++points;
        const long seen = stopOp.empty() ? points : (op == stopOp ? ++calls[op] : 0);
        if (stopAt > 0 && seen == stopAt) {
            // Stopped here as a signal would stop it, on every system: the parent kills it or
            // lets it go on.
            std::fputs("fermo\n", stdout);
            std::fflush(stdout);
            std::string riprendi;
            std::getline(std::cin, riprendi);
        }
    };
    FaultyIo io;
    io.before = point;
    io.midWrite = [&] { point("midWrite"); };

    const auto lock = FrzBloccoCartella::prendi(folder);
    if (!lock)
        return lock.error().number() == kFrzErrCartellaOccupata ? 3 : 1;
    (void)RecuperaCartella(folder, io);
    auto listed = io.listFolder(folder);
    if (!listed)
        return 1;
    std::vector<std::string>& names = *listed;
    std::sort(names.begin(), names.end());
    FrzLotto lotto(io, argc > 4 ? std::stoul(argv[4]) : kFrzLottoFile);
    for (const std::string& name : names)
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".frz") == 0)
            (void)lotto.aggiungi(folder + "/" + name);
    (void)lotto.concludi();
    if (argc > 3 && std::string(argv[3]) != "-")
        std::ofstream(argv[3]) << points << '\n';
    return 0;
}
