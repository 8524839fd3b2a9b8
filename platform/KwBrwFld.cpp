/*
 * Returns the active test answer unchanged, or the folder chosen in Qt's dialog with native
 * separators; a null `pathBox` gives an empty start folder.
 */
#include "platform/KwBrwFld.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

namespace vb {

QString KwBrwFld::SfogliaCartella(QLineEdit* pathBox) {
    const QString start = pathBox ? pathBox->text().trimmed() : QString();
    if (const Answer* answer = ScopedAnswer::active())
        return (*answer)(start);
    const QString chosen = QFileDialog::getExistingDirectory(
        m_owner, QStringLiteral("Cerca cartella"), start, QFileDialog::ShowDirsOnly);
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen);
}

} // namespace vb
