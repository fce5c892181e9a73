// X11: XPutImage of the changed rectangle into GLFW's window, on GLFW's
// connection (the user-interface thread's). Only a TrueColor window of depth
// 24 whose pixels are 32 bits with red, green and blue in the low three bytes
// takes the picture as it is; any other leaves presentation to the driver.
#include "platform/window_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// GLFW's X11 access; its own header also wants the XRandR headers.
extern "C" Display* glfwGetX11Display();
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace {

bool PixelsOfThirtyTwoBits(Display* display, int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth) found = formats[i].bits_per_pixel == 32;
    }
    if (formats != nullptr) XFree(formats);
    return found;
}

class X11WindowPixels final : public WindowPixels {
  public:
    X11WindowPixels(Display* display, Window window, Visual* visual)
        : display(display),
          window(window),
          visual(visual),
          gc(XCreateGC(display, window, 0, nullptr)) {}
    ~X11WindowPixels() override { XFreeGC(display, gc); }
    X11WindowPixels(const X11WindowPixels&) = delete;
    X11WindowPixels& operator=(const X11WindowPixels&) = delete;

    void Put(const uint8_t* picture, uint32_t rowPitch, uint32_t pictureWidth,
             uint32_t pictureHeight, int32_t x, int32_t y, int32_t width, int32_t height) override {
        if (width <= 0 || height <= 0) return;
        // The image only describes the picture; Xlib sends the rectangle, in
        // as many requests as the server's request size needs.
        XImage* image = XCreateImage(display, visual, depth, ZPixmap, 0,
                                     const_cast<char*>(reinterpret_cast<const char*>(picture)),
                                     pictureWidth, pictureHeight, 32, static_cast<int>(rowPitch));
        if (image == nullptr) return;
        image->byte_order = LSBFirst;  // the bytes as they lie in memory
        XPutImage(display, window, gc, image, x, y, x, y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
        image->data = nullptr;  // not Xlib's to free
        XDestroyImage(image);
        XFlush(display);
    }

  private:
    static constexpr int depth = 24;
    Display* display;
    Window window;
    Visual* visual;
    GC gc;
};

}  // namespace

std::unique_ptr<WindowPixels> OpenWindowPixels(GLFWwindow* glfwWindow) {
    Display* display = glfwGetX11Display();
    if (display == nullptr || glfwWindow == nullptr) return nullptr;
    const Window window = glfwGetX11Window(glfwWindow);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) return nullptr;
    const Visual* visual = attributes.visual;
    if (attributes.depth != 24 || visual == nullptr || visual->c_class != TrueColor ||
        visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff ||
        !PixelsOfThirtyTwoBits(display, 24)) {
        return nullptr;
    }
    return std::make_unique<X11WindowPixels>(display, window, attributes.visual);
}
