#pragma once

#include <functional>

#include <sys/types.h>

// What the display tells about itself. The program runs GDK at window scale
// 1, so GDK's pixels are device pixels.
namespace platform {

// The default screen's font resolution in dots per inch (the X display's
// Xft.dpi as GDK holds it), read anew on every call on the UI thread; 96 when
// no display is open or it sets none. GDK is not touched off the UI thread:
// there the value the UI thread read last is given (96 before any).
float ScreenDpi();

// The larger of the widest monitor width and the tallest monitor height over
// all monitors, in device pixels. 0 when no display is open, or when called
// off the UI thread.
int LargestMonitorDimension();

// Whether the default display has a touch screen: a seat with GDK's touch
// capability (touch pads and pens are pointers and do not count). Asked anew
// on every call; false when no display is open, and off the UI thread.
bool HasTouchScreen();

// The mouse pointer's position on the screen in device pixels. False, with
// x and y untouched, when no display is open, the display has no pointer, or
// when called off the UI thread.
bool PointerPosition(int& x, int& y);

// The default display's connection to its X server and the process of
// that server, for an X server of this machine (its socket a local one
// whose other end a process of this machine holds). False, with both
// untouched, when no display is open, it is not an X display, the server
// is elsewhere, or when called off the UI thread.
bool DisplayServer(int& connection, pid_t& server);

// Whether a GL renderer, by the name GL gives it, draws on the processor
// (Mesa's llvmpipe, softpipe and swrast); true for no name.
bool IsSoftwareRenderer(const char* renderer);

// Whether the machine has a graphics device a process can draw through:
// a DRM node (`dri/card*`, `dri/renderD*`) or an NVIDIA device (`nvidia*`)
// below `devices`, normally "/dev". Without one, every GL renderer is a
// software one.
bool HasGpuDevice(const char* devices = "/dev");

// The choice HasHardwareGL makes: a graphics device below `devices` and a
// renderer that draws in hardware, by `hardwareRenderer`, which is called
// only when there is a device.
bool DecideHardwareGL(const char* devices, const std::function<bool()>& hardwareRenderer);

// Whether the default display draws OpenGL in hardware: a GL context can be
// made for it and its renderer is not a software one. Found out once, on the
// UI thread, and kept; false when no display is open, and off the UI thread.
// A machine without a graphics device (HasGpuDevice) is answered without
// making a context: loading and starting the software renderer only to be
// told its name takes longer than the rest of the start-up before the
// window.
bool HasHardwareGL();

} // namespace platform
