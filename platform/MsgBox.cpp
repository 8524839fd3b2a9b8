/*
 * Shows a modal message box and returns the button that answered it. While a handler is active,
 * the handler receives the request instead and no dialog is built.
 */
#include "platform/MsgBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <utility>

namespace vb {

MsgResult MsgBox(const QString& text, MsgIcon icon, const QString& title, MsgButtons buttons) {
    MsgBoxRequest req{text, title.isEmpty() ? QApplication::applicationName() : title, icon,
                      buttons};
    // Asked only after the title is filled in, so a handler sees the same title the dialog would
    // have shown.
    if (const MsgBoxHandler* handler = ScopedMsgBoxHandler::active())
        return (*handler)(req);

    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(req.title);
    box.setText(req.text);
    switch (icon) {
    case MsgIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::None:
        break;
    }
    switch (buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
    // In Italian even where Qt's own translations are not installed ("Yes", "Cancel").
    const std::pair<QMessageBox::StandardButton, const char*> italiano[] = {
        {QMessageBox::Cancel, "Annulla"}, {QMessageBox::Yes, "&S\u00ec"}, {QMessageBox::No, "&No"}};
    // This has to follow setStandardButtons, because the buttons do not exist before it. button()
    // returns null for one the box lacks, so a single table serves all the button sets; Ok is not
    // in it and keeps Qt's own text.
    for (const auto& [which, text] : italiano)
        if (QAbstractButton* b = box.button(which))
            b->setText(QString::fromUtf8(text));
    // exec() blocks in its own event loop until the box closes.
    switch (box.exec()) {
    case QMessageBox::Cancel:
        return MsgResult::Cancel;
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    default:
        return MsgResult::Ok;
    }
}

} // namespace vb
