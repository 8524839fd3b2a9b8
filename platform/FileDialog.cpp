/*
 * Takes the save name from the active test answer, which leaves `selectedFilter` untouched, or
 * else from Qt's file dialog.
 */
#include "platform/FileDialog.h"

#include <QFileDialog>

namespace vb {

QString GetSaveFileName(QWidget* parent, const QString& title, const QString& proposed,
                        const QString& filter, QString* selectedFilter) {
    if (const SaveFileAnswer* answer = ScopedSaveFileAnswer::active())
        return (*answer)(proposed);
    return QFileDialog::getSaveFileName(parent, title, proposed, filter, selectedFilter);
}

} // namespace vb
