#include "platform/KwBrwFld.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

namespace vb {

namespace {
KwBrwFld::Answer& answer() {
    static KwBrwFld::Answer a;
    return a;
}
} // namespace

void KwBrwFld::setAnswer(Answer a) {
    answer() = std::move(a);
}

QString KwBrwFld::SfogliaCartella(QLineEdit* pathBox) {
    const QString start = pathBox ? pathBox->text().trimmed() : QString();
    if (answer())
        return answer()(start);
    const QString chosen = QFileDialog::getExistingDirectory(
        m_owner, QStringLiteral("Cerca cartella"), start, QFileDialog::ShowDirsOnly);
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen);
}

} // namespace vb
