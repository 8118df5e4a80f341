/*
 * Passes the scan's announcements to at most one registered observer and drops them when none is
 * set.
 */
#include "plot/picture.h"

namespace plot {
namespace {
// Not owned: the observer must outlive its registration.
PictureObserver* g_observer = nullptr;
}

void observe_pictures(PictureObserver* observer) { g_observer = observer; }

void announce_picture_start(const PictureInfo& info) {
  if (g_observer != nullptr) g_observer->picture_starts(info);
}

void announce_picture(const PictureInfo& info, const pc::GraphicsScreen& screen) {
  if (g_observer != nullptr) g_observer->picture_stands(info, screen);
}

}  // namespace plot
