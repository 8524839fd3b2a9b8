#pragma once

#include "platform/ScopedSeam.h"

#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

namespace vb {

// The folder-browse control: one method that asks the user for a folder.
class KwBrwFld {
public:
    explicit KwBrwFld(QWidget* owner) : m_owner(owner) {}

    // Opens a folder dialog that starts from the folder in `pathBox`; returns the chosen
    // folder, or "" when the user cancels.
    QString SfogliaCartella(QLineEdit* pathBox);

    // The seam for tests: while a ScopedAnswer lives, it answers in place of the dialog (it
    // gets the start folder).
    using Answer = std::function<QString(const QString& startFolder)>;
    using ScopedAnswer = ScopedSeam<Answer, struct FolderSeam>;

private:
    QWidget* m_owner;
};

} // namespace vb
