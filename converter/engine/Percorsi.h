#pragma once

#include <QString>

#include <cstdint>

// Shell special-folder numbers the program asks for.
inline constexpr std::int32_t kCartellaDatiApplicazione = 26;

// The file-system path of a special folder, without a trailing separator, or "" when the
// folder is unknown here.
QString GetCartellaSpeciale(std::int32_t nFolder);

// The path without leading or trailing blanks, ending in one "/" ("" stays "").
QString AggiungiSlash(const QString& sPath);
