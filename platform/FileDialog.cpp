#include "platform/FileDialog.h"

#include <QFileDialog>

namespace vb {

namespace {
SaveFileAnswer& answer()
{
    static SaveFileAnswer a;
    return a;
}
} // namespace

void setSaveFileAnswer(SaveFileAnswer a) { answer() = std::move(a); }

QString GetSaveFileName(QWidget* parent, const QString& title, const QString& proposed,
                        const QString& filter, QString* selectedFilter)
{
    if (answer())
        return answer()(proposed);
    return QFileDialog::getSaveFileName(parent, title, proposed, filter, selectedFilter);
}

} // namespace vb
