#include "_sprite.h"

CSprite* CSprite::Create() { return new CSprite(); }

void CSprite::Draw(CSurface* target, CSurface* source, bool transparent, std::uint32_t colorKey) {
  // A surface whose creation failed holds nothing to blit from or onto.
  if (target == nullptr || source == nullptr || target->DDSurface == nullptr ||
      source->DDSurface == nullptr)
    return;

  Width = source->Width;
  Height = source->Height;
  // Outside these the frame would lie beyond the source picture.
  if (FrameCount < 1 || Frame < 0 || Frame >= FrameCount) return;

  const std::int32_t frameWidth = Width / FrameCount;
  const std::int32_t sx = frameWidth * Frame;

  // Wholly outside the target. Summed in 64 bits: a position near the ends of
  // the 32-bit range cannot wrap into view.
  const std::int64_t right = std::int64_t(X) + frameWidth;
  const std::int64_t bottom = std::int64_t(Y) + Height;
  if (!Visible || right <= 0 || bottom <= 0 || X >= target->Width || Y >= target->Height) return;

  // BltFast does no clipping of its own: cut the source rectangle to the target.
  std::int32_t dx = X;
  std::int32_t dy = Y;
  RECT rect{sx, 0, sx + frameWidth, Height};
  if (X < 0) {
    rect.left = sx - X;
    dx = 0;
  }
  if (Y < 0) {
    rect.top = -Y;
    dy = 0;
  }
  if (right > target->Width) rect.right -= static_cast<LONG>(right - target->Width);
  if (bottom > target->Height) rect.bottom -= static_cast<LONG>(bottom - target->Height);

  // The key goes with the source surface, so set it at every draw: the
  // surface may have been replaced since the last one.
  DDCOLORKEY key{colorKey, colorKey};
  source->DDSurface->SetColorKey(DDCKEY_SRCBLT, &key);

  // A frame narrower or lower than one pixel leaves nothing to copy.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;

  const DWORD flags = transparent ? DDBLTFAST_SRCCOLORKEY : DDBLTFAST_NOCOLORKEY;
  HRESULT result;
  do {
    result = target->DDSurface->BltFast(static_cast<DWORD>(dx), static_cast<DWORD>(dy),
                                        source->DDSurface, &rect, flags);
  } while (result == DDERR_WASSTILLDRAWING);
}
