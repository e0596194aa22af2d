// The plain integer "tag" that some controls carry (the leading-axis lists keep their axis in
// it, the direction buttons their index).
#pragma once

#include <QObject>
#include <QVariant>

namespace vx {

inline int tagOf(const QObject *object)
{
    return object ? object->property("tag").toInt() : 0;
}

inline void setTag(QObject *object, int tag)
{
    object->setProperty("tag", tag);
}

// Sets a flag for the lifetime of the guard and restores its former value afterwards.
class TFlagGuard
{
public:
    TFlagGuard(bool &flag, bool value = true) : flag_(flag), saved_(flag) { flag_ = value; }
    ~TFlagGuard() { flag_ = saved_; }
    TFlagGuard(const TFlagGuard &) = delete;
    TFlagGuard &operator=(const TFlagGuard &) = delete;

private:
    bool &flag_;
    bool saved_;
};

} // namespace vx
