// Stand-in: the SDK's version macros, for a macOS 14 SDK.
#pragma once
#include <AvailabilityMacros.h>
#define __MAC_10_15 101500
#define __MAC_12_0 120000
#define __MAC_13_0 130000
#define __MAC_14_0 140000
#ifndef __MAC_OS_X_VERSION_MIN_REQUIRED
#define __MAC_OS_X_VERSION_MIN_REQUIRED 120000
#endif
#define __MAC_OS_X_VERSION_MAX_ALLOWED 140000
