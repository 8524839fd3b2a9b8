#pragma once

#include "platform/MsgBox.h"

#include <QString>

#include <vector>

namespace vbtest {

// Thrown by the test fatal hook in place of ending the program. Not a std::exception, so no
// guard on the way up catches it again.
struct FatalCalled {
    QString text;
};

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

} // namespace vbtest
