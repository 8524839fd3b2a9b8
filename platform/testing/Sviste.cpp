/*
 * Scans a text against a fixed table of patterns, after masking file names, and returns one
 * labelled entry per match.
 */
#include "platform/testing/GuiTestSupport.h"

#include <QRegularExpression>

namespace vbtest {

QStringList svisteItaliane(const QString& text) {
    struct Svista {
        const char* nome;
        QRegularExpression modello;
    };
    // Case is ignored unless asked otherwise; the missing-space rule needs it, because it looks
    // for a lower-case letter before the sign.
    const auto re = [](const char* p, bool maiuscole = false) {
        return QRegularExpression(QString::fromUtf8(p),
                                  maiuscole ? QRegularExpression::NoPatternOption
                                            : QRegularExpression::CaseInsensitiveOption);
    };
    // Static, so the patterns are built once. The accent rule ends in a lookahead rather than \b
    // because "e'" ends in a non-word character.
    static const Svista sviste[] = {
        {"lettera tripla", re(R"((\p{L})\1\1)", true)},
        {"manca lo spazio dopo il segno", re(R"(\p{Ll}[.,;:!?]\p{L})", true)},
        {"spazio prima del segno", re(R"(\S[ \t]+[.,;:!?](\s|$))")},
        {"manca l'accento",
         re(R"(\b(quantita|qualita|perche|poiche|finche|piu|gia|puo|cosi|cioe|e')(?!\p{L}))")},
        {"parola inglese",
         re(R"(\b(utility|tool|folder|file not|range|download|upload|update|default|click|)"
            R"(settings|browse|close|cancel)\b)")},
    };
    static const QRegularExpression nomeFile(
        QStringLiteral(R"(\S+\.(txt|zip|csv|xlsx|bak|frz|lock)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    QString prosa = text;
    // Without this, "storico.txt" would count as a missing space after a stop.
    prosa.replace(nomeFile, QStringLiteral("FILE"));
    QStringList trovate;
    // Entries come grouped by rule, not by position in the text. Trimming drops the blank the
    // space rule also captures.
    for (const Svista& s : sviste)
        for (auto it = s.modello.globalMatch(prosa); it.hasNext();)
            trovate << QStringLiteral("%1: «%2»")
                           .arg(QString::fromUtf8(s.nome), it.next().captured(0).trimmed());
    return trovate;
}

} // namespace vbtest
