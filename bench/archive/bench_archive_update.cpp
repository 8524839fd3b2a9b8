// From the official zip of the whole archive, picked as a file, to a window serving it: read,
// unzip, check, merge with the archive in use (the bundled one less its last ten draws), save
// with a backup, reload the draw selector and the panel.
#include "archive/tests/support/LocalHttpServer.h"
#include "archive/tests/support/ZipMember.h"
#include "archive/update/ArchiveMerge.h"
#include "archive/update/ArchiveSource.h"
#include "bench/common/Ratio.h"
#include "platform/Events.h"
#include "platform/MsgBox.h"
#include "stats/ui/DialogoAggiornaArchivio.h"
#include "stats/ui/Form1.h"
#include "stats/ui/ModOrvalisScript.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using vantero::Form1;

namespace {

// Makes the parent folders first, since QFile creates the file but not the directories above it.
bool write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    // The environment is set before the application object exists: Qt picks its platform plugin
    // when that is built, and the data folder looked up below must fall inside the temporary home,
    // not the real one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    vb::Application app(argc, argv);
    QString lastMessage;
    // Answers every message box with Ok, so no run stops for a user, and keeps the text for the
    // outcome check.
    const vb::ScopedMsgBoxHandler quiet([&](const vb::MsgBoxRequest& r) {
        lastMessage = r.text;
        return vb::MsgResult::Ok;
    });

    QFile source(QStringLiteral(ARCHIVE_FILE));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", ARCHIVE_FILE);
        return 1;
    }
    const QByteArray full = source.readAll();
    // The archive in use ends ten draws earlier.
    QList<QByteArray> lines = full.split('\n');
    // A text ending in a newline splits into a last empty piece. Left in, it would count as a
    // date, and the cut below would drop nine real dates instead of ten.
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    QByteArray older;
    {
        QList<QByteArray> dates;
        // Consecutive lines with the same first ten characters count as one date.
        for (const QByteArray& l : lines)
            if (dates.isEmpty() || dates.back() != l.left(10))
                dates << l.left(10);
        // The tenth date from the end, itself left out by the strict comparison below. With 12
        // dates the index is 2: the first two dates stay and ten go. The file must hold at least
        // ten dates, in an order that also sorts as text.
        const QByteArray cut = dates[dates.size() - 10];
        for (const QByteArray& l : lines)
            if (l.left(10) < cut)
                older += l + '\n';
    }
    const QString zip = home.filePath("scaricati/storico.zip");
    write(zip, orvalistest::makeZip({{QStringLiteral("storico.txt"), full}}));
    const QString user = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                             .filePath(QStringLiteral("orvalis/storico.txt"));

    constexpr int kRuns = 15;
    std::vector<double> ms;
    int draws = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Each run starts from the shortened archive with no backup beside it, so all of them do
        // the same work.
        write(user, older);
        QFile::remove(user + QStringLiteral(".bak"));
        Form1 form;
        form.Form_Load();
        form.show();
        QCoreApplication::processEvents();
        // Taken after the form has loaded the shortened archive; the update must raise it by
        // exactly ten.
        const int before = form.HScroll1->maximum();
        DialogoAggiornaArchivio dialog(ModOrvalisScript::Host().archive(), QStringLiteral("bench"),
                                       user, &form);
        // Passes the result on to the form, so reloading the window falls inside the measured
        // time.
        dialog.onAggiornato = [&](orvalis::UpdateResult& r) { form.ArchivioAggiornato(r); };

        // Started only now, which leaves building the window and the dialog out of the figure.
        QElapsedTimer t;
        t.start();
        dialog.ImportaFile(zip);
        QCoreApplication::processEvents(); // the window repaints with the new figures
        ms.push_back(t.nsecsElapsed() / 1e6);

        draws = form.HScroll1->maximum();
        // A run counts only if the scroll bar grew by ten, stands on the newest draw, and the
        // message reports ten new draws; otherwise a quick failure could pass for a good time.
        if (draws != before + 10 || form.HScroll1->value() != draws ||
            !lastMessage.startsWith(QStringLiteral("Archivio aggiornato: 10 nuove estrazioni"))) {
            std::fprintf(stderr, "unexpected outcome: %d -> %d, %s\n", before, draws,
                         qPrintable(lastMessage));
            return 1;
        }
        // The saved archive is the official file itself, byte for byte.
        QFile saved(user);
        if (!saved.open(QIODevice::ReadOnly) || saved.readAll() != full) {
            std::fprintf(stderr, "the saved archive differs from the official file\n");
            return 1;
        }
        // The window and the host are closed before the next run puts the shortened archive back
        // on disk.
        form.close();
        ModOrvalisScript::CloseHost();
    }
    // The CPU from read to save against its floor, unzipping the file and one pass over its
    // text, in interleaved rounds on the same files; then where the time goes, step by step.
    bench::Best update, floor;
    double tRead = 0, tParse = 0, tMerge = 0, tWrite = 0;
    for (int round = 0; round < 7; ++round) {
        {
            const double c0 = bench::processSeconds();
            const QByteArray text = orvalistest::zipMember(zip, QStringLiteral("storico.txt"));
            std::size_t righe = 0, campi = 0;
            // The one pass over the text: each comparison adds 0 or 1, giving the counts of
            // newlines and tabs. Both are tested below, so the loop's result is used.
            for (const char c : text) {
                righe += c == '\n';
                campi += c == '\t';
            }
            floor.add(bench::processSeconds() - c0);
            // zipMember returns an empty text on failure, which would make the floor far too low;
            // zero counts stop the bench.
            if (righe == 0 || campi == 0) {
                std::fprintf(stderr, "the zip's text is empty\n");
                return 1;
            }
        }
        write(user, older);
        QFile::remove(user + QStringLiteral(".bak"));
        // Loaded before the clock is read, so the archive in use is not part of the measured
        // steps.
        const auto inUse = orvalis::DrawArchive::load(user);
        const double c0 = bench::processSeconds();
        const auto text = orvalis::readArchiveFile(zip);
        const double c1 = bench::processSeconds();
        const auto parsed = orvalis::DrawArchive::parse(text->text, text->source);
        const double c2 = bench::processSeconds();
        // The archive in use lacks ten dates of the incoming one, so there are new draws and
        // `merged` holds the archive that the save dereferences.
        const auto merged = orvalis::mergeArchives(*inUse, *parsed);
        const double c3 = bench::processSeconds();
        (void)orvalis::writeArchiveFile(*merged->merged, user);
        const double c4 = bench::processSeconds();
        // The steps are kept only from a round that beats the best so far, so the four figures
        // belong to one round and add up to its total. The test must come before update.add, after
        // which the total could no longer be below the best. The first round always passes, the
        // best starting at infinity.
        if (c4 - c0 < update.value()) {
            tRead = c1 - c0;
            tParse = c2 - c1;
            tMerge = c3 - c2;
            tWrite = c4 - c3;
        }
        update.add(c4 - c0);
    }
    std::printf("  steps (CPU, best round): read+unzip %.1f ms, check %.1f ms, merge %.1f ms, "
                "format+backup+save %.1f ms\n",
                tRead * 1e3, tParse * 1e3, tMerge * 1e3, tWrite * 1e3);
    bench::printRatio("archive update from a zip, CPU read to save", update.value(),
                      "unzip + one pass", floor.value());
    // Sorting puts the best first and the worst last. With 15 runs the median is index 7, with
    // seven times on either side.
    std::sort(ms.begin(), ms.end());
    // The goal is only printed: a slower median does not change the exit code.
    std::printf("archive update from zip file to reloaded window (%d draws, zip %lld bytes): "
                "median %.1f ms, best %.1f ms, worst %.1f ms over %d runs (goal < 200 ms)\n",
                draws, static_cast<long long>(QFileInfo(zip).size()), ms[ms.size() / 2], ms.front(),
                ms.back(), kRuns);
    return 0;
}
