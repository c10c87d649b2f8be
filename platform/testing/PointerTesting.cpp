/*
 * Puts the shared pointer in the middle of the root window and reads its position back to confirm
 * the move. ParkedPointer does this at both ends of its life and turns a failed move into a test
 * failure.
 */
#include "platform/testing/PointerTesting.h"

#include "platform/testing/WebTesting.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string_view>

namespace platform::testing {

void ExpectPointerLock() {
    const char* lock = std::getenv("GLIMMERBOX_POINTER_LOCK");
    // An unset variable passes, as in a run by hand; only the value "none" fails the test.
    if (lock && std::string_view(lock) == "none")
        ADD_FAILURE() << "this test moves the pointer or depends on where it is: name it in the "
                         "POINTER_TESTS of its folder's glimmerbox_module, so that it holds the "
                         "\"xpointer\" lock";
}

bool ParkPointer() {
    ExpectPointerLock();
    if (!EnsureGtk())
        return false;
    GdkDisplay* display = gdk_display_get_default();
    GdkScreen* screen = gdk_display_get_default_screen(display);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
        return false;
    GdkWindow* root = gdk_screen_get_root_window(screen);
    const int x = gdk_window_get_width(root) / 2;
    const int y = gdk_window_get_height(root) / 2;
    gdk_device_warp(pointer, screen, x, y);
    gdk_display_sync(display);
    // The target is half a size and so not negative; a position that was never filled in therefore
    // cannot match it.
    int seenX = -1, seenY = -1;
    gdk_device_get_position(pointer, nullptr, &seenX, &seenY);
    return seenX == x && seenY == y;
}

ParkedPointer::ParkedPointer() {
    EXPECT_TRUE(ParkPointer()) << "the pointer could not be parked";
}

ParkedPointer::~ParkedPointer() {
    EXPECT_TRUE(ParkPointer()) << "the pointer could not be parked";
}

} // namespace platform::testing
