/*
 * Turns Qt's platform accessibility on and off for tests through the active flag of the platform
 * integration. Where Qt's private headers are not installed, switching on returns false and
 * switching off does nothing. The flag is read back after setting, so true means it took hold.
 */
#include "accessibility_switch.h"

#if __has_include(<qpa/qplatformaccessibility.h>)
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#define TOVREX_HAS_PLATFORM_ACCESSIBILITY 1
#endif

namespace tovrex::testing {

#ifdef TOVREX_HAS_PLATFORM_ACCESSIBILITY
static QPlatformAccessibility* Platform() {
  QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
  return integration != nullptr ? integration->accessibility() : nullptr;
}

bool SwitchOnAccessibility() {
  QPlatformAccessibility* platform = Platform();
  if (platform == nullptr) return false;
  platform->setActive(true);
  return platform->isActive();
}

void SwitchOffAccessibility() {
  if (QPlatformAccessibility* platform = Platform()) platform->setActive(false);
}
#else
bool SwitchOnAccessibility() { return false; }
void SwitchOffAccessibility() {}
#endif

}  // namespace tovrex::testing
