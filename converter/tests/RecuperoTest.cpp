/*
 * Builds folders as an interrupted conversion could leave them, runs RecuperaCartella on them and
 * checks both what is on disk afterwards and what the report says. A second group of tests fills
 * an FrzResoconto by hand and checks the closing message TestoFine makes of it, so wording, counts
 * and shortening are tested without touching a disk. The rule behind the recovery cases is that a
 * leftover is restored or removed only when the contents or links show which copy is good;
 * otherwise the files stay and the case is reported as Indeciso.
 */
#include "converter/engine/Recupero.h"
#include "converter/engine/Blocco.h"
#include "converter/engine/ConvertiFile.h"
#include "converter/tests/FrzFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>

namespace fs = std::filesystem;
using frzfix::Bytes;

namespace {

// A folder of the test's own.
struct Folder : frzfix::TempFolder {
    Folder() : TempFolder("frz-rec-") {}
};

// Makes the files cut short. There is no range check, so n must not exceed b.size().
Bytes prefix(const Bytes& b, std::size_t n) {
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

using Esito = FrzRecupero::Esito;

} // namespace

// The table covers backups (.bak) and new contents (.frelando.tmp), each with its file missing,
// damaged, whole or unrelated. The cut conversion keeps 611 + 952 * 2 + 100 = 2615 bytes of conv,
// so it starts like a good result and only its length gives it away.
TEST(RecuperaCartella, LeftoversOfAStoppedRun) {
    const Bytes old = frzfix::oldFile(5, 201);
    const Bytes conv = frzfix::expectedFile(old);
    // Made with the same first argument as old but another seed: a whole file in the new layout
    // that is not the conversion of old, which makes its backup undecidable.
    const Bytes other = frzfix::newFile(5, 202);
    const struct {
        const char* what;
        // Both maps describe the entire folder, so a file wrongly left behind or wrongly removed
        // fails the comparison as surely as a changed one.
        std::map<std::string, Bytes> before;
        std::map<std::string, Bytes> after;
        std::optional<Esito> esito; // none: nothing to report
        // A settled case is reported under the name of the formation file, an undecided one under
        // the name of the leftover that somebody has to look at.
        const char* nome;
    } cases[] = {
        {"backup, file missing",
         {{"a.frz.bak", old}},
         {{"a.frz", old}},
         Esito::Ripristinato,
         "a.frz"},
        {"backup, file empty",
         {{"a.frz", {}}, {"a.frz.bak", old}},
         {{"a.frz", old}},
         Esito::Ripristinato,
         "a.frz"},
        {"backup, header only",
         {{"a.frz", prefix(old, 611)}, {"a.frz.bak", old}},
         {{"a.frz", old}},
         Esito::Ripristinato,
         "a.frz"},
        {"backup, conversion cut short",
         {{"A.FRZ", prefix(conv, 611 + 952 * 2 + 100)}, {"A.FRZ.bak", old}},
         {{"A.FRZ", old}},
         Esito::Ripristinato,
         "A.FRZ"},
        {"backup, conversion complete",
         {{"a.frz", conv}, {"a.frz.bak", old}},
         {{"a.frz", conv}},
         Esito::Ripulito,
         "a.frz"},
        {"new content not yet renamed",
         {{"a.frz", old}, {"a.frz.frelando.tmp", prefix(conv, 3000)}},
         {{"a.frz", old}},
         Esito::Ripulito,
         "a.frz"},
        {"whole new content, backup gone",
         {{"a.frz", conv}, {"a.frz.frelando.tmp", conv}},
         {{"a.frz", conv}},
         Esito::Ripulito,
         "a.frz"},
        // Nothing tells which copy is the good one: both stay.
        {"backup beside another whole file",
         {{"a.frz", other}, {"a.frz.bak", old}},
         {{"a.frz", other}, {"a.frz.bak", old}},
         Esito::Indeciso,
         "a.frz.bak"},
        {"backup beside a file of the same length, zeros",
         {{"a.frz", Bytes(conv.size(), 0)}, {"a.frz.bak", old}},
         {{"a.frz", Bytes(conv.size(), 0)}, {"a.frz.bak", old}},
         Esito::Indeciso,
         "a.frz.bak"},
        {"backup that is a copy",
         {{"a.frz", old}, {"a.frz.bak", old}},
         {{"a.frz", old}, {"a.frz.bak", old}},
         Esito::Indeciso,
         "a.frz.bak"},
        {"backup of no formation, file missing",
         {{"a.frz.bak", {1, 2, 3}}},
         {{"a.frz.bak", {1, 2, 3}}},
         Esito::Indeciso,
         "a.frz.bak"},
        {"new content without its file",
         {{"a.frz.frelando.tmp", conv}},
         {{"a.frz.frelando.tmp", conv}},
         Esito::Indeciso,
         "a.frz.frelando.tmp"},
        {"backup of another kind of file",
         {{"note.txt.bak", old}},
         {{"note.txt.bak", old}},
         std::nullopt,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, since undecided cases leave their leftovers in place and
        // would spoil the next one.
        Folder dir;
        for (const auto& [name, bytes] : c.before)
            dir.put(name, bytes);
        const FrzResoconto r = RecuperaCartella(dir.path().string()).value();
        EXPECT_EQ(dir.contents(), c.after);
        EXPECT_TRUE(r.nonConvertiti.empty());
        // Only note.txt.bak takes this way out: its content is a valid old formation, yet the name
        // it would go back to is not a formation's, so it is not even mentioned.
        if (!c.esito) {
            EXPECT_TRUE(r.recuperi.empty());
            continue;
        }
        // Stops the test here when the count is wrong, because the next lines index the first
        // entry.
        ASSERT_EQ(r.recuperi.size(), 1u);
        EXPECT_EQ(r.recuperi[0].esito, *c.esito) << r.recuperi[0].dettaglio;
        EXPECT_EQ(r.recuperi[0].nome, c.nome);
    }
}

TEST(RecuperaCartella, SecondNameOfAConversionInProgressIsDropped) {
    Folder dir;
    const Bytes old = frzfix::oldFile(3, 211);
    dir.put("a.frz", old);
    // Both names lead to the same file, so dropping one loses nothing. Compare "backup that is a
    // copy" in the table above: there the bytes are equal too, but the files are separate, and
    // both are kept as Indeciso.
    fs::create_hard_link(dir.path() / "a.frz", dir.path() / "a.frz.bak");
    const FrzResoconto r = RecuperaCartella(dir.path().string()).value();
    EXPECT_EQ(dir.contents(), (std::map<std::string, Bytes>{{"a.frz", old}}));
    ASSERT_EQ(r.recuperi.size(), 1u);
    EXPECT_EQ(r.recuperi[0].esito, Esito::Ripulito);
}

TEST(RecuperaCartella, LinkReplacedByAnOldRunComesBack) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links on Windows need administrator rights or developer mode";
#else
    // The conversion as it once was moved a link aside and wrote a converted copy in its place.
    Folder dir;
    fs::create_directories(dir.path() / "dati");
    const Bytes old = frzfix::oldFile(3, 221);
    frzfix::writeBytes(dir.path() / "dati" / "vera.frz", old);
    // The target is relative and is resolved from the folder holding the link, so it stays right
    // when the link is renamed from a.frz.bak to a.frz within that folder.
    fs::create_symlink("dati/vera.frz", dir.path() / "a.frz.bak");
    dir.put("a.frz", frzfix::expectedFile(old));

    const FrzResoconto r = RecuperaCartella(dir.path().string()).value();
    ASSERT_EQ(r.recuperi.size(), 1u);
    EXPECT_EQ(r.recuperi[0].esito, Esito::Ripristinato);
    // The converted copy that stood here was an ordinary file; a link under this name shows that
    // it gave way to the original one.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "a.frz"));
    // The status of the name itself is asked for, because fs::exists on the path would follow a
    // link and report a dangling one as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "a.frz.bak")));

    // The run then converts the file the link points at.
    std::int32_t n = 0;
    std::int32_t nn = 0;
    ASSERT_TRUE(ConvertiFile((dir.path() / "a.frz").string(), n, nn));
    // The link's target still held the old layout until now, so this shows that the conversion
    // wrote through the link.
    EXPECT_EQ(frzfix::readBytes(dir.path() / "dati" / "vera.frz"), frzfix::expectedFile(old));
#endif
}

TEST(RecuperaCartella, LeftoversBesideALinkedFileElsewhere) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links on Windows need administrator rights or developer mode";
#else
    // Only "lista" is given to the recovery, while the leftover lies in "dati" beside the real
    // file. It can be found only by following the link.
    Folder dir;
    fs::create_directories(dir.path() / "lista");
    fs::create_directories(dir.path() / "dati");
    const Bytes old = frzfix::oldFile(3, 231);
    const fs::path real = dir.path() / "dati" / "vera.frz";
    frzfix::writeBytes(real, old);
    // Two bytes that form no formation: unfinished content can be dropped whatever it holds, as
    // long as the file it was meant for is whole.
    frzfix::writeBytes(dir.path() / "dati" / "vera.frz.frelando.tmp", {9, 9});
    fs::create_symlink(real, dir.path() / "lista" / "a.frz");

    const FrzResoconto r = RecuperaCartella((dir.path() / "lista").string()).value();
    ASSERT_EQ(r.recuperi.size(), 1u);
    EXPECT_EQ(r.recuperi[0].esito, Esito::Ripulito);
    // The full path is expected here, not the bare name, since the file lies outside the folder
    // that was scanned.
    EXPECT_EQ(r.recuperi[0].nome, real.string());
    EXPECT_FALSE(fs::exists(dir.path() / "dati" / "vera.frz.frelando.tmp"));
    EXPECT_EQ(frzfix::readBytes(real), old);
#endif
}

TEST(RecuperaCartella, NameThatIsNoTextIsReported) {
#ifdef _WIN32
    GTEST_SKIP() << "names on Windows are always text (UTF-16): one that is not cannot be made";
#else
    Folder dir;
    // The literal is split because "c" is a hexadecimal digit and would otherwise be read as part
    // of the escape. Byte E9 opens a three-byte sequence in UTF-8, and the "c" after it cannot
    // continue one, so the name is not valid text.
    dir.put("ab\xE9"
            "c.frz",
            frzfix::oldFile(1, 241));
    dir.put("\xC3\xA8"
            "ok.frz",
            frzfix::oldFile(1, 242)); // "è", valid
    const FrzResoconto r = RecuperaCartella(dir.path().string()).value();
    EXPECT_TRUE(r.recuperi.empty());
    // One entry for two files: the accented but valid name must not be reported. The bad byte
    // appears as \xE9 in the message, which keeps the message itself valid text.
    ASSERT_EQ(r.nonConvertiti.size(), 1u);
    EXPECT_EQ(
        r.nonConvertiti[0],
        "ab\\xE9c.frz: nome non valido come testo (caratteri fuori codifica), non convertito");
#endif
}

TEST(TestoFine, ListsWhatTheRunFound) {
    // An empty report gets a sentence of its own instead of a column of zeros.
    EXPECT_EQ(TestoFine({}), "Fine\n\nNessun file di formazioni nella cartella.");

    FrzResoconto r;
    r.convertiti = 2;
    // Of these three entries two are counted as recovered, the Ripristinato and the Ripulito, and
    // they share one section. The Indeciso goes to the section of files to check and stays out of
    // that count.
    r.recuperi = {{Esito::Ripristinato, "a.frz", "mancava"},
                  {Esito::Indeciso, "b.frz.bak", "diverso"},
                  {Esito::Ripulito, "c.frz", "tolto"}};
    r.nonConvertiti = {"d.frz: file vuoto"};
    EXPECT_EQ(TestoFine(r),
              "Fine\n\n"
              "2 file convertiti\n0 file gi\u00e0 nel nuovo formato\n1 file non convertito\n"
              "2 file recuperati da un'esecuzione interrotta\n\n"
              "Recuperati da un'esecuzione interrotta:\n- a.frz: mancava\n- c.frz: tolto\n\n"
              "Da controllare (lasciati com'erano):\n- b.frz.bak: diverso\n\n"
              "Non convertiti:\n- d.frz: file vuoto");

    FrzResoconto many;
    // Forty entries are too many to show: 0 to 20 are listed, which is 21 lines, and the closing
    // line accounts for the other 40 - 21 = 19.
    for (int k = 0; k < 40; ++k)
        many.nonConvertiti.push_back(std::to_string(k) + ".frz: file vuoto");
    const std::string text = TestoFine(many);
    EXPECT_NE(text.find("- 20.frz"), std::string::npos);
    EXPECT_EQ(text.find("- 21.frz"), std::string::npos);
    EXPECT_NE(text.find("\u2026 e altri 19"), std::string::npos);
    EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 30) << "as tall as before the counts";
}

// "file" does not change in Italian; the words after it agree with the number. Recovered files
// are counted only when there are any, and the files left as they were, whatever the reason.
TEST(TestoFine, CountsTheRunWithItalianPlurals) {
    // The files not converted are the sum of nonConvertiti and modificati: the last case has one
    // of each and expects "2 file non convertiti". In the fourth, three undecided entries produce
    // no line about recovered files.
    const struct {
        int convertiti, giaNuovi, nonConvertiti, modificati, recuperati, indecisi;
        const char* counts;
    } cases[] = {
        {1, 1, 1, 0, 1, 0,
         "1 file convertito\n1 file gi\u00e0 nel nuovo formato\n1 file non convertito\n"
         "1 file recuperato da un'esecuzione interrotta"},
        {3, 2, 4, 0, 2, 0,
         "3 file convertiti\n2 file gi\u00e0 nel nuovo formato\n4 file non convertiti\n"
         "2 file recuperati da un'esecuzione interrotta"},
        {0, 5, 0, 0, 0, 0,
         "0 file convertiti\n5 file gi\u00e0 nel nuovo formato\n0 file non convertiti"},
        {12, 0, 0, 1, 0, 3,
         "12 file convertiti\n0 file gi\u00e0 nel nuovo formato\n1 file non convertito"},
        {0, 0, 1, 1, 0, 0,
         "0 file convertiti\n0 file gi\u00e0 nel nuovo formato\n2 file non convertiti"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counts);
        FrzResoconto r;
        r.convertiti = c.convertiti;
        r.giaNuovi = c.giaNuovi;
        // The entries only have to exist in the right number, as the counts come from the size of
        // the lists.
        for (int k = 0; k < c.nonConvertiti; ++k)
            r.nonConvertiti.push_back("n" + std::to_string(k) + ".frz: file vuoto");
        for (int k = 0; k < c.modificati; ++k)
            r.modificati.push_back("m" + std::to_string(k) + ".frz");
        for (int k = 0; k < c.recuperati; ++k)
            r.recuperi.push_back(
                {Esito::Ripristinato, "r" + std::to_string(k) + ".frz", "mancava"});
        for (int k = 0; k < c.indecisi; ++k)
            r.recuperi.push_back(
                {Esito::Indeciso, "i" + std::to_string(k) + ".frz.bak", "diverso"});
        const std::string text = TestoFine(r);
        // The counts must be followed by a blank line or by the end of the text, so an unexpected
        // further count line fails. The second form serves a run with nothing to list, such as the
        // one with five files already new.
        EXPECT_TRUE(text.starts_with("Fine\n\n" + std::string(c.counts) + "\n\n") ||
                    text == "Fine\n\n" + std::string(c.counts))
            << text;
    }
}

TEST(TestoFine, ManySectionsShareOneShortMessage) {
    FrzResoconto r;
    r.errori = {"cartella \"x\" non leggibile"};
    // Thirty entries in each of two sections, so that both must be shortened to fit the shared
    // limit.
    for (int k = 0; k < 30; ++k) {
        r.recuperi.push_back({Esito::Indeciso, std::to_string(k) + ".frz.bak", "diverso"});
        r.nonConvertiti.push_back("n" + std::to_string(k) + ".frz: file vuoto");
    }
    const std::string text = TestoFine(r);
    EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 36) << text;
    // Every section is there and shows its first lines; each says how many it leaves out.
    const auto at = [&](const std::string& s) { return text.find(s); };
    EXPECT_NE(at("Errori:\n- cartella \"x\" non leggibile"), std::string::npos);
    EXPECT_NE(at("Da controllare (lasciati com'erano):\n- 0.frz.bak: diverso"), std::string::npos);
    EXPECT_NE(at("Non convertiti:\n- n0.frz: file vuoto"), std::string::npos);
    EXPECT_LT(at("Errori:"), at("Da controllare"));
    EXPECT_LT(at("Da controllare"), at("Non convertiti:"));
    // Counts the bullet lines whose text starts with the given prefix; an empty prefix counts them
    // all.
    const auto listed = [&](const std::string& prefix) {
        std::size_t count = 0;
        for (auto p = text.find("\n- " + prefix); p != std::string::npos;
             p = text.find("\n- " + prefix, p + 1))
            ++count;
        return count;
    };
    // All bullets, less those not converted, less the single error. This works because only the
    // names not converted start with "n": the undecided ones start with a digit and the error with
    // "cartella".
    const std::size_t undecided = listed("") - listed("n") - 1;
    EXPECT_GE(listed("n"), 3u);
    // The remainder is worked out from what was shown, so the test does not fix how the space is
    // shared: with 8 undecided lines shown it would look for "e altri 22". Including the next
    // heading ties the number to this section.
    EXPECT_NE(at("\u2026 e altri " + std::to_string(30 - undecided) + "\n\nNon convertiti:"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("\u2026 e altri " + std::to_string(30 - listed("n")))) << text;
}

// A folder that cannot be listed is an error, not an empty report that would read as "nothing
// left over".
TEST(RecuperaCartella, AFolderThatCannotBeListedIsAnError) {
    // The folder exists but "manca" inside it is never created.
    Folder dir;
    const auto r = RecuperaCartella((dir.path() / "manca").string());
    ASSERT_FALSE(r);
#ifdef _WIN32
    // The system's own error for a missing folder differs by platform, and so do the number and
    // the text.
    EXPECT_EQ(r.error().reportText(), "76- Impossibile trovare il percorso");
#else
    EXPECT_EQ(r.error().reportText(), "53- Impossibile trovare il file");
#endif
}

// A name too long for ".bak" and ".frelando.tmp" converts through short names: the recovery
// finds them from the file's name, and leaves alone one whose file is gone.
TEST(RecuperaCartella, ShortNamesOfALongNameAreFound) {
    const Bytes old = frzfix::oldFile(4, 251);
    const Bytes conv = frzfix::expectedFile(old);
    // 251 + 4 = 255 characters, the usual limit for one name, so the file can be created but the
    // same name with ".bak" added cannot.
    const std::string name = std::string(251, 'L') + ".frz";
    Folder dir;
    const FrzNomiAppoggio a = NomiAppoggio((dir.path() / name).string());
    // Without short names the cases below would only repeat those of the first table.
    ASSERT_TRUE(a.corti);
    const std::string bak = FrzBaseName(a.backup);
    const std::string tmp = FrzBaseName(a.temp);
    // The short temporary name of a file that is never put in the folder. No file there leads to
    // it, so the recovery cannot tell what it belongs to and must keep it.
    const std::string orphan = FrzBaseName(NomiAppoggio("/x/" + std::string(252, 'o')).temp);
    const struct {
        const char* what;
        std::map<std::string, Bytes> before;
        std::map<std::string, Bytes> after;
        Esito esito;
    } cases[] = {
        {"new content not yet renamed",
         {{name, old}, {tmp, prefix(conv, 2000)}},
         {{name, old}},
         Esito::Ripulito},
        {"conversion complete, backup left",
         {{name, conv}, {bak, old}},
         {{name, conv}},
         Esito::Ripulito},
        {"conversion cut short",
         {{name, prefix(conv, 700)}, {bak, old}},
         {{name, old}},
         Esito::Ripristinato},
        {"short name without its file", {{orphan, conv}}, {{orphan, conv}}, Esito::Indeciso},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The names in the table were derived from this folder's path, so the folder is emptied
        // and used again instead of being made anew for each case.
        for (const auto& e : fs::directory_iterator(dir.path()))
            fs::remove(e.path());
        for (const auto& [n, bytes] : c.before)
            dir.put(n, bytes);
        const FrzResoconto r = RecuperaCartella(dir.path().string()).value();
        EXPECT_EQ(dir.contents(), c.after);
        ASSERT_EQ(r.recuperi.size(), 1u);
        EXPECT_EQ(r.recuperi[0].esito, c.esito) << r.recuperi[0].dettaglio;
    }
}

// The lock of a run is neither a formation nor a leftover: the recovery leaves it alone.
TEST(RecuperaCartella, TheLockFileIsNoLeftover) {
    Folder dir;
    const Bytes old = frzfix::oldFile(2, 261);
    dir.put("a.frz", old);
    // Held in a variable to the end of the test, so the recovery runs while the lock is taken, as
    // it would in a real run.
    const auto lock = FrzBloccoCartella::prendi(dir.path().string()).value();
    // Checked beforehand, or the report could be empty simply because there was no lock file to
    // meet.
    ASSERT_TRUE(fs::exists(dir.path() / kFrzLockName));
    const FrzResoconto r = RecuperaCartella(dir.path().string()).value();
    EXPECT_TRUE(r.vuoto());
    EXPECT_TRUE(fs::exists(dir.path() / kFrzLockName));
}

TEST(NomeLeggibile, EveryNameShowsOnOneLine) {
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"due\nrighe.frz", "due\u240Arighe.frz"},
        {"tab\there.frz", "tab\u2409here.frz"},
        {"\r\x1b\x7f.frz", "\u240D\u241B\u2421.frz"},
        {"c1\xC2\x85.frz", "c1\\u0085.frz"},
        {"ab\xE9.frz", "ab\\xE9.frz"},
        {"\xC3\xA8 ok.frz", "\xC3\xA8 ok.frz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NomeLeggibile(c.name), c.shown);
    }
}
