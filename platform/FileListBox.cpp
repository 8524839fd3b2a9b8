#include "platform/FileListBox.h"

#include "core/VbError.h"

#include <QDir>
#include <QFileInfo>

namespace vb {

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    try {
        fill(QDir::currentPath());
    } catch (const VbError&) {
        // The current folder can vanish under a program; the list then starts empty.
    }
}

void FileListBox::setPath(const QString& path) {
    fill(path);
}

void FileListBox::setPattern(const QString& pattern) {
    m_pattern = pattern;
    if (!m_path.isEmpty())
        fill(m_path);
}

void FileListBox::Refresh() {
    fill(m_path);
}

QString FileListBox::List(int index) const {
    const QListWidgetItem* it = item(index);
    return it ? it->text() : QString();
}

void FileListBox::setListIndex(int index) {
    setCurrentRow(index);
    if (QListWidgetItem* it = item(index))
        scrollToItem(it);
}

void FileListBox::fill(const QString& folder) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        throw VbError(ErrPathNotFound);
    QDir dir(info.absoluteFilePath());
    if (!dir.isReadable())
        throw VbError(ErrPathAccess);
    // "*.frz" matches "A.FRZ" too: the names come from a case-blind file system.
    const QStringList names = dir.entryList(m_pattern.split(u';', Qt::SkipEmptyParts), QDir::Files,
                                            QDir::Name | QDir::IgnoreCase);
    m_path = QDir::cleanPath(dir.absolutePath());
    clear();
    addItems(names);
}

} // namespace vb
