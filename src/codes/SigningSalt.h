#pragma once

// Shared secret of the platform: signs every request digest and, through its MD5, keys the
// customer code cipher. One copy in the whole client.
inline constexpr char kSigningSalt[] = "VORTEXPLANE";
