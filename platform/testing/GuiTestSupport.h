#pragma once

#include "platform/MsgBox.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vbtest {

// Thrown by the test fatal hook in place of ending the program. Not a std::exception, so no
// guard on the way up catches it again.
struct FatalCalled {
    QString text;
};

// The user's data folder of the private home the test main makes: every GUI test's program
// must keep the user's archive and formations under it (~/.local/share there on Linux,
// AppData\Roaming on Windows, each set through the system's own variable).
QString datiUtente();

// Records every message box and answers it with a fixed result while alive; the answer before
// it comes back when it goes.
class MsgBoxRecorder {
public:
    explicit MsgBoxRecorder(vb::MsgResult answer = vb::MsgResult::Ok);
    MsgBoxRecorder(const MsgBoxRecorder&) = delete;
    MsgBoxRecorder& operator=(const MsgBoxRecorder&) = delete;

    std::vector<vb::MsgBoxRequest> boxes;

private:
    vb::ScopedMsgBoxHandler m_handler;
};

// The slips an Italian reader would trip on in a text shown to the user, one entry each
// (empty when there is none): a letter written three times, no space after a stop or a space
// before one, a common word without its accent, an English word where Italian has its own.
// File names ("storico.txt") are no sentences and are passed over.
QStringList svisteItaliane(const QString& text);

} // namespace vbtest
