// A run over one folder, as the window makes it, for the test that kills it at random moments:
// frz_kill_child <folder>
#include "converter/engine/ConvertiFile.h"
#include "converter/engine/Recupero.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    (void)RecuperaCartella(folder);
    auto listed = defaultFrzIo().listFolder(folder);
    if (!listed)
        return 1;
    std::vector<std::string>& names = *listed;
    std::sort(names.begin(), names.end());
    std::int32_t n = 0;
    std::int32_t nn = 0;
    for (const std::string& name : names)
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".frz") == 0)
            (void)ConvertiFile(folder + "/" + name, n, nn);
    return 0;
}
