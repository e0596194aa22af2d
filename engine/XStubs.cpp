// Operations whose full implementation follows.
#include "XCloud.h"
#include "XStorage.h"

namespace vx {

// Each void operation here has an empty body: a call returns at once, leaves the cloud and its
// storage as they were and shows no message.
void TXCloud::GenerateNormal() {}
void TXCloud::TakeFrameNormal() {}
void TXCloud::ComputeBasis() {}
void TXCloud::ComputeRotationVector() {}
void TXCloud::RotateNormal(int) {}
void TXCloud::ComputeFrames() {}
void TXCloud::StepFrame(int) {}
void TXCloud::SetFrame(int) {}
void TXCloud::ComputeRanges() {}
bool TXCloud::ComputeScale()
{
    // No scale is computed and no member changes, so every call gives false.
    return false;
}
void TXCloud::CalcArea(bool) {}
void TXCloud::ProjectFrame(int) {}
void TXCloud::ClearProjected() {}
void TXCloud::ClearBmpReady() {}
void TXCloud::Reproject() {}
void TXCloud::Rebuild() {}
void TXCloud::ApplyNormal() {}
void TXCloud::ApplyDirection() {}
void TXCloud::ApplyRanking() {}
void TXCloud::ApplyZoom() {}
void TXCloud::Resize() {}
void TXCloud::DrawFrame() {}
void TXCloud::SetAutoProjection(bool) {}
void TXCloud::SetMemorizeFrames(bool) {}
void TXCloud::SetUseBmpFrames(bool) {}
void TXCloud::SetSquareFrames(bool) {}
void TXCloud::SetOffset(int, int) {}
void TXCloud::SetFlatMode(bool) {}
void TXCloud::PaintFrame(TXImage *, int, int, int) {}
void TXCloud::PaintFlat() {}
TXFlatTransform TXCloud::GetFlatTransform() const
{
    // Built from an empty initialiser, so it carries nothing of the cloud's present state.
    return {};
}
void TXCloud::DrawAxes() {}
void TXCloud::SetPicOptions(TColor, TColor, int) {}
int TXCloud::SelectInRect(const TXRect &, TSelectionList *, bool *)
{
    // Neither pointer is dereferenced: null is accepted for both, and the list and the flag keep
    // what the caller put there.
    return 0;
}
void TXCloud::RankParam(int) {}

} // namespace vx
