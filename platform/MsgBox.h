#pragma once

#include "platform/ScopedSeam.h"

#include <QString>

#include <functional>

namespace vb {

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgResult { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

struct MsgBoxRequest {
    QString text;
    QString title;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
};

// Shows a message box. An empty title means the application's title.
MsgResult MsgBox(const QString& text, MsgIcon icon = MsgIcon::None,
                 const QString& title = QString(), MsgButtons buttons = MsgButtons::Ok);

// The seam for tests: while a ScopedMsgBoxHandler lives, its handler answers every box instead
// of a dialog.
using MsgBoxHandler = std::function<MsgResult(const MsgBoxRequest&)>;
class ScopedMsgBoxHandler : public ScopedSeam<MsgBoxHandler, struct MsgBoxSeam> {
public:
    explicit ScopedMsgBoxHandler(MsgBoxHandler handler) : ScopedSeam(std::move(handler)) {}
    // Answers every box with `result`.
    explicit ScopedMsgBoxHandler(MsgResult result)
        : ScopedSeam([result](const MsgBoxRequest&) { return result; }) {}
};

} // namespace vb
