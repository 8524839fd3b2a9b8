#pragma once

#include <QListWidget>
#include <QString>

namespace vb {

// A list of the files of one folder that match a pattern (names only, sorted by name).
// It starts on the program's current folder. A row shows its name on one line, each control
// character as its picture ("\n" as U+240A), the other controls as "\uNNNN"; List gives the
// name itself.
class FileListBox : public QListWidget {
public:
    explicit FileListBox(QWidget* parent = nullptr);
    // Lists the current folder by `pattern` from the start: the folder is read once, not once
    // for every name and again for the pattern.
    FileListBox(const QString& pattern, QWidget* parent);

    QString Path() const { return m_path; }
    // Points the list at a folder and re-reads it. A folder that does not exist raises
    // "Impossibile trovare il percorso" and leaves the list as it was.
    void setPath(const QString& path);

    QString Pattern() const { return m_pattern; }
    void setPattern(const QString& pattern);

    // Re-reads the folder; raises as setPath when it is gone.
    void Refresh();

    int ListCount() const { return count(); }
    // The name at `index`, or "" outside the list.
    QString List(int index) const;
    // A name as its row shows it.
    static QString visibleName(const QString& name);
    int ListIndex() const { return currentRow(); }
    void setListIndex(int index);

private:
    void fill(const QString& folder);

    QString m_path;
    QString m_pattern;
};

} // namespace vb
