#pragma once

#include "archive/DrawArchive.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <map>
#include <random>
#include <vector>

// A small archive made in the test: per draw and wheel the five numbers, or none.
struct ArchivioProva {
    using Cinquina = std::array<int, 5>;
    // [draw - 1][wheel] -> numbers; a wheel missing from the map was not drawn that day.
    std::vector<std::map<int, Cinquina>> estrazioni;

    // `n` draws of fixed-seed random numbers on the given wheels; `dalla` gives, per wheel,
    // the first draw that has it.
    static ArchivioProva casuale(int n, const std::vector<int>& ruote, unsigned seme,
                                 const std::map<int, int>& dalla = {}) {
        ArchivioProva a;
        std::mt19937 gen(seme);
        for (int d = 1; d <= n; ++d) {
            std::map<int, Cinquina> e;
            for (int r : ruote) {
                const auto it = dalla.find(r);
                if (it != dalla.end() && d < it->second)
                    continue;
                std::vector<int> urna(90);
                for (int i = 0; i < 90; ++i)
                    urna[i] = i + 1;
                Cinquina c{};
                for (int i = 0; i < 5; ++i) {
                    std::uniform_int_distribution<int> pick(i, 89);
                    std::swap(urna[i], urna[pick(gen)]);
                    c[i] = urna[i];
                }
                e[r] = c;
            }
            a.estrazioni.push_back(e);
        }
        return a;
    }

    int numero(int d, int ruota, int pos) const {
        const auto& e = estrazioni.at(d - 1);
        const auto it = e.find(ruota);
        return it == e.end() ? 0 : it->second[pos - 1];
    }

    QByteArray testo() const {
        static const char* sigle[13] = {"",   "BA", "CA", "FI", "GE", "MI", "NA",
                                        "PA", "RM", "TO", "VE", "",   "RN"};
        QByteArray out;
        for (std::size_t d = 0; d < estrazioni.size(); ++d) {
            // One draw every few days from 2001 on.
            const int giorno = static_cast<int>(d);
            const int anno = 2001 + giorno / 300;
            const int mese = 1 + giorno % 300 / 25;
            const int dd = 1 + giorno % 25;
            for (const auto& [r, c] : estrazioni[d]) {
                out += QByteArray::number(anno) + '/' +
                       QByteArray::number(mese).rightJustified(2, '0') + '/' +
                       QByteArray::number(dd).rightJustified(2, '0') + '\t' + sigle[r];
                for (int n : c)
                    out += '\t' + QByteArray::number(n);
                out += '\n';
            }
        }
        return out;
    }

    orvalis::DrawArchive archivio() const {
        return orvalis::DrawArchive::parse(testo(), QStringLiteral("prova")).value();
    }
};
