/*
 * Fills a list with the matching files of one folder, each row pairing a printable name with the
 * real one. Folder reads go through fill, which throws its errors before touching the stored path
 * or the rows, so a failed read leaves both intact. List hands back the real name, not the row's
 * text.
 */
#include "platform/FileListBox.h"

#include "core/VbError.h"

#include <QDir>
#include <QFileInfo>

namespace vb {

FileListBox::FileListBox(QWidget* parent) : FileListBox(QStringLiteral("*.*"), parent) {}

FileListBox::FileListBox(const QString& pattern, QWidget* parent)
    : QListWidget(parent), m_pattern(pattern) {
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
    // The path is still empty if the constructor's read failed; the pattern then waits for the
    // next setPath.
    if (!m_path.isEmpty())
        fill(m_path);
}

void FileListBox::Refresh() {
    fill(m_path);
}

QString FileListBox::List(int index) const {
    const QListWidgetItem* it = item(index);
    return it ? it->data(Qt::UserRole).toString() : QString();
}

QString FileListBox::visibleName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            out += QChar(char16_t(0x2400 + u));
        else if (u == 0x7F)
            out += QChar(char16_t(0x2421));
        else if (u >= 0x80 && u < 0xA0)
            out += QStringLiteral("\\u") + QString::number(u, 16).toUpper().rightJustified(4, u'0');
        else
            out += c;
    }
    return out;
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
    // Kept absolute, so a later Refresh reads the same folder even if the current directory
    // changes.
    m_path = QDir::cleanPath(dir.absolutePath());
    clear();
    for (const QString& name : names) {
        // Passing the list as parent appends the row and makes the list its owner.
        auto* row = new QListWidgetItem(visibleName(name), this);
        row->setData(Qt::UserRole, name);
    }
}

} // namespace vb
