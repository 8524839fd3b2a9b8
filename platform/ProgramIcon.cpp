/*
 * Gathers a program's pictures from the Qt resources, size by size, into one icon, skipping sizes
 * without a file.
 */
#include "platform/ProgramIcon.h"

#include <QFile>

namespace vb {

QIcon programIcon(const QString& desktopId) {
    QIcon icon;
    for (int n : kProgramIconSizes) {
        const QString file =
            QStringLiteral(":/icons/%1x%1/apps/%2.png").arg(QString::number(n), desktopId);
        if (QFile::exists(file))
            icon.addFile(file, QSize(n, n));
    }
    return icon;
}

} // namespace vb
