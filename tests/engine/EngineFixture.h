// Helpers of the engine tests: a recorder of reported messages and small cloud builders.
#pragma once

#include "engine/Messages.h"
#include "engine/XCloud.h"

#include <QList>
#include <QString>
#include <memory>

namespace vxtest {

struct RecordedMessage {
    vx::MsgKind kind;
    QString text;
    QString title;
};

// Replaces the message function for its lifetime and keeps what was reported.
class MessageRecorder
{
public:
    MessageRecorder()
    {
        prev_ = vx::setMessageFunction([this](vx::MsgKind k, const QString &t, const QString &ti) {
            messages.append({k, t, ti});
        });
    }
    ~MessageRecorder() { vx::setMessageFunction(std::move(prev_)); }
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    QList<RecordedMessage> messages;

private:
    vx::MessageFunction prev_;
};

// A picture and an axes glyph as the window holds them.
struct Images {
    vx::TXImage picture{300, 200};
    vx::TXImage axis{80, 80};
};

// A cloud of m objects with n parameters drawn into the given images.
inline std::unique_ptr<vx::TXCloud> MakeCloud(Images &im, int m, int n, int pointSize = 0,
                                              vx::TColor back = 0x000000,
                                              vx::TColor point = 0xFFFFFF)
{
    return std::make_unique<vx::TXCloud>(m, n, pointSize, back, point, &im.axis, &im.picture);
}

} // namespace vxtest
