#pragma once

// The largest monitor dimension, the bound that downloaded pictures are
// fitted to. The desktop half measures it on the UI thread and files it
// here; workers read it. Never 0: 1920 until a positive value is filed.
inline constexpr int kDefaultPhotoContentBound = 1920;

// Files a measured dimension; values that are not positive are ignored.
void SetLargestMonitorDimension(int dimension);
// The last positive value filed, or kDefaultPhotoContentBound.
int GetPhotoContentBound();
