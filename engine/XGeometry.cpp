// Geometry of a turn: the normal, the picture basis and the frame tables of all 360 frames.
// Vectors and scalars (running sums, lengths) are stored as floats; every product and sum is
// formed in double and stored back as a float on each assignment, so the tables do not depend on
// how the compiler keeps intermediates.
#include "XCloud.h"
#include "XStorage.h"

#include <cmath>

namespace vx {

namespace {
inline float F(double x)
{
    return static_cast<float>(x);
}

// A unit direction of the plane orthogonal to the normal n, orthogonal also to `against` when
// given: the image of the first coordinate axis other than a and b that has one. Used when a
// leading axis has no image in the plane (the normal lies on it); false when no axis has one.
bool SpareDirection(const std::vector<float> &n, int a, int b, const std::vector<float> *against,
                    std::vector<float> &out)
{
    const int count = static_cast<int>(n.size());
    double nn = 0.0;
    for (float x : n)
        nn += double(x) * double(x);
    if (nn == 0.0)
        return false;
    std::vector<double> p(n.size());
    for (int c = 0; c < count; ++c) {
        if (c == a || c == b)
            continue;
        const double k = double(n[c]) / nn;
        for (int i = 0; i < count; ++i)
            p[i] = (i == c ? 1.0 : 0.0) - k * double(n[i]);
        if (against) {
            double d = 0.0;
            for (int i = 0; i < count; ++i)
                d += p[i] * double((*against)[i]);
            for (int i = 0; i < count; ++i)
                p[i] -= d * double((*against)[i]);
        }
        double len = 0.0;
        for (double x : p)
            len += x * x;
        len = std::sqrt(len);
        // A remainder of rounding is no direction.
        if (len < 1e-3)
            continue;
        for (int i = 0; i < count; ++i)
            out[i] = F(p[i] / len);
        return true;
    }
    return false;
}
} // namespace

void TXCloud::GenerateNormal()
{
    if (!st_->ok)
        return;
    const int n = ParamCount;
    auto draw = [] { return F(1000 - (Random() % 2001)); };
    for (int j = 0; j < n; ++j)
        Normal[j] = draw();
    while (Normal[1] == 0.0f)
        Normal[1] = draw();
    if (n > 2)
        while (Normal[2] == 0.0f)
            Normal[2] = draw();
    float sum = 0.0f;
    for (int j = 0; j < n; ++j)
        sum = F(double(sum) + double(Normal[j]) * double(Normal[j]));
    const float len = F(std::sqrt(double(sum)));
    if (len > 0) {
        for (int j = 0; j < n; ++j)
            Normal[j] = F(double(Normal[j]) / double(len));
    } else {
        for (int j = 0; j < n; ++j)
            Normal[j] = j == 0 ? 1.0f : 0.0f;
    }
}

void TXCloud::TakeFrameNormal()
{
    if (!st_->ok)
        return;
    for (int j = 0; j < ParamCount; ++j)
        Normal[j] = FrameNormals[static_cast<std::size_t>(j) * FrameCount + frameIndex()];
}

void TXCloud::ComputeBasis()
{
    if (!st_->ok)
        return;
    const int n = ParamCount;
    const int a = Ort1, b = Ort2;
    const std::vector<float> &nv = FrameNormal;
    const double na = nv[a], nb = nv[b];
    for (int i = 0; i < n; ++i) {
        OrtProj1[i] = F((i == a ? 1.0 : 0.0) - na * double(nv[i]));
        OrtProj2[i] = F((i == b ? 1.0 : 0.0) - nb * double(nv[i]));
    }
    if (-1.0 < na && na < 1.0) {
        const double s = std::sqrt(1.0 - na * na);
        for (int i = 0; i < n; ++i)
            BasisU[i] = F(double(OrtProj1[i]) / s);
    } else if (SpareDirection(nv, a, b, nullptr, BasisU)) {
        // The first leading axis is the normal itself and has no image: the x direction is
        // another axis's image. Taking the normal itself there made the rotation vector the
        // normal, and the turn stood still while the frame normal grew (to sqrt 2 at 45).
        // Its sign is the one the neighbouring frames of a turn started here take (the image of
        // the first leading axis points away from where the normal turns), so that frame 0 is
        // not the mirror image of frames 1 and 359.
        if (na > 0)
            for (int i = 0; i < n; ++i)
                BasisU[i] = -BasisU[i];
    } else {
        for (int i = 0; i < n; ++i)
            BasisU[i] = nv[i];
    }
    float d = 0.0f;
    for (int i = 0; i < n; ++i)
        d = F(double(d) + double(OrtProj2[i]) * double(BasisU[i]));
    std::vector<float> &w = st_->work;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        w[i] = F(double(OrtProj2[i]) - double(d) * double(BasisU[i]));
        sum = F(double(sum) + double(w[i]) * double(w[i]));
    }
    const float len = F(std::sqrt(double(sum)));
    if (len != 0.0f)
        for (int i = 0; i < n; ++i)
            BasisV[i] = F(double(w[i]) / double(len));
    else
        // The second leading axis is the normal itself: the y direction is another axis's
        // image, orthogonal to x (it kept whatever an earlier frame left, not even in the plane).
        SpareDirection(nv, a, b, &BasisU, BasisV);
}

void TXCloud::ComputeRotationVector()
{
    if (!st_->ok)
        return;
    const int n = ParamCount;
    const float g = F(Gamma / 180.0 * M_PI);
    const double cg = std::cos(double(g)), sg = std::sin(double(g));
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        RotationVector[i] = F(cg * double(BasisU[i]) + sg * double(BasisV[i]));
        sum = F(double(sum) + double(RotationVector[i]) * double(RotationVector[i]));
    }
    const float len = F(std::sqrt(double(sum)));
    for (int i = 0; i < n; ++i)
        RotationVector[i] = len != 0.0f ? F(double(RotationVector[i]) / double(len)) : 0.0f;
}

void TXCloud::RotateNormal(int k)
{
    if (!st_->ok)
        return;
    const float theta = F(double(k) * double(DegreeFactor));
    const double c = std::cos(double(theta)), s = std::sin(double(theta));
    for (int i = 0; i < ParamCount; ++i)
        FrameNormal[i] = F(c * double(Normal[i]) + s * double(RotationVector[i]));
}

void TXCloud::ComputeFrames()
{
    if (!st_->ok)
        return;
    const int n = ParamCount;
    std::vector<float> prev(static_cast<std::size_t>(n), 0.0f);
    FrameNormal = Normal;
    bool flip = false;
    for (int k = 0; k < FrameCount; ++k) {
        ComputeBasis();
        if (k > 0) {
            for (int j = 0; j < n; ++j) {
                if (j == Ort1 || j == Ort2)
                    continue;
                if ((prev[j] >= 0.0f) != (FrameNormal[j] >= 0.0f)) {
                    flip = !flip;
                    break;
                }
            }
            if (flip) {
                std::vector<float> &v = Gamma == 0 ? BasisU : BasisV;
                for (float &x : v)
                    x = -x;
            }
        }
        if (k < FrameCount - 1)
            for (int j = 0; j < n; ++j)
                if (j != Ort1 && j != Ort2)
                    prev[j] = FrameNormal[j];
        for (int j = 0; j < n; ++j) {
            const std::size_t at = static_cast<std::size_t>(j) * FrameCount + k;
            FrameNormals[at] = FrameNormal[j];
            FrameU[at] = BasisU[j];
            FrameV[at] = BasisV[j];
        }
        Projected[k] = 0;
        BmpReady[k] = 0;
        if (k == 0)
            ComputeRotationVector();
        if (k < FrameCount - 1)
            RotateNormal(k + 1);
    }
    st_->slotFrame = -1;
    Frame = 0;
}

namespace {
// One correction into 0..359, which is all that steps of -359..359 and positions 0..719 need;
// anything still outside (a caller's mistake) is brought into range so that no table is read
// outside its bounds.
int CorrectFrame(long long f)
{
    if (f >= FrameCount)
        f -= FrameCount;
    if (f < 0)
        f += FrameCount;
    if (f < 0 || f >= FrameCount) {
        f %= FrameCount;
        if (f < 0)
            f += FrameCount;
    }
    return static_cast<int>(f);
}
} // namespace

void TXCloud::StepFrame(int d)
{
    Frame = CorrectFrame(static_cast<long long>(Frame) + d);
}

void TXCloud::SetFrame(int k)
{
    Frame = CorrectFrame(k);
}

int TXCloud::frameIndex() const
{
    return Frame >= 0 && Frame < FrameCount ? Frame : CorrectFrame(Frame);
}

} // namespace vx
