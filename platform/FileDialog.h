#pragma once

#include "platform/ScopedSeam.h"

#include <QString>

#include <functional>

class QWidget;

namespace vb {

// Asks the user for a file name to save to; "" when cancelled. With several filters (";;"
// between them) `selectedFilter`, when given, starts on its filter and returns the one chosen.
QString GetSaveFileName(QWidget* parent, const QString& title, const QString& proposed,
                        const QString& filter, QString* selectedFilter = nullptr);

// The seam for tests: while a ScopedSaveFileAnswer lives, it answers in place of the dialog (it
// gets the proposed name).
using SaveFileAnswer = std::function<QString(const QString& proposed)>;
using ScopedSaveFileAnswer = ScopedSeam<SaveFileAnswer, struct SaveFileSeam>;

} // namespace vb
