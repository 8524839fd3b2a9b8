#pragma once

#include "stats/engine/PresenzaCiclo.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The wheels a run left without a row, and why: what the status panel says once the run ends.
struct RigheMancanti {
    bool primaDellArchivio = false;
    int ampiezza = 0;
    QList<QPair<int, QStringList>> nonEstratte; // draws missing (-1: all of them), wheels
    QStringList interrotte;                     // not searched after a stop

    void annota(const QString& ruota, const stats::StatoFinestra& stato);
    // Empty when every checked wheel got its row.
    QString messaggio() const;
};
