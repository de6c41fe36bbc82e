/*
 * Shows emulated frames in an SDL window by one of two routes, chosen in make_presenter. One
 * uploads the frame as a texture and lets an SDL renderer scale it; the other scales on the CPU
 * and sends just the changed rows of the window's surface. Either way the palette becomes ARGB
 * colours and layout_picture decides where the picture goes. Textures, sizes and buffers are kept
 * between calls, so a call whose frame is not fresh can show the earlier picture again without
 * converting its pixels.
 */
#include "host/window/private/presenters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/window/private/display_probe.h"
#include "host/window/private/picture.h"

namespace host::win {

namespace {

// With a graphics processor: the frame goes into a texture, is prescaled
// into a second one (nearest) and drawn smoothed into the window (linear),
// presented with vsync so that nothing tears.
class RendererPresenter : public Presenter {
public:
    // Takes ownership of the renderer, but keeps only a reference to the options, which must
    // outlive the presenter.
    RendererPresenter(SDL_Renderer* renderer, const WindowOptions& options)
        : renderer_(renderer), options_(options) {
        SDL_RendererInfo info;
        // If the query fails, the side limit stays 0, which layout_picture takes as no limit, and
        // the name stays the plain default.
        if (SDL_GetRendererInfo(renderer_, &info) == 0) {
            max_texture_side_ = std::min(info.max_texture_width, info.max_texture_height);
            name_ = std::string("renderer ") + info.name;
        }
        targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
    }
    // Textures go before the renderer: SDL_DestroyRenderer frees the textures that belong to it,
    // and destroying them afterwards would use dead pointers.
    ~RendererPresenter() override {
        if (prescaled_ != nullptr) {
            SDL_DestroyTexture(prescaled_);
        }
        if (source_ != nullptr) {
            SDL_DestroyTexture(source_);
        }
        SDL_DestroyRenderer(renderer_);
    }
    // A copy would destroy the same renderer and textures a second time.
    RendererPresenter(const RendererPresenter&) = delete;
    RendererPresenter& operator=(const RendererPresenter&) = delete;

    const char* name() const override { return name_.c_str(); }

    // Draws the whole window on every call, since the back buffer need not keep its contents after
    // a present. A null frame leaves it black.
    void show(const Frame* frame, bool fresh) override {
        // The fresh test comes before ensure_texture, which may replace the texture with an empty
        // one; a frame that is not fresh must leave the earlier picture alone.
        if (frame != nullptr && fresh &&
            ensure_texture(source_, source_width_, source_height_, frame->screen.width,
                           frame->screen.height, SDL_TEXTUREACCESS_STREAMING)) {
            const ColourValues colours = argb_colours(frame->screen.palette);
            argb_.resize(frame->screen.pixels.size());
            for (size_t k = 0; k < argb_.size(); ++k) {
                // Screen pixels are palette indices; the palette is converted once per upload and
                // then only looked up.
                argb_[k] = colours[frame->screen.pixels[k]];
            }
            SDL_UpdateTexture(source_, nullptr, argb_.data(),
                              frame->screen.width * static_cast<int>(sizeof(uint32_t)));
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (frame != nullptr && source_ != nullptr) {
            int output_width = 0;
            int output_height = 0;
            SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
            // Uses the size of the texture, not of the frame passed in, because the texture is
            // what gets drawn.
            const PictureLayout layout =
                layout_picture(source_width_, source_height_, output_width, output_height,
                               options_, max_texture_side_);
            SDL_Texture* picture = source_;
            // With factor 1, no render targets or no second texture, the source is stretched
            // directly instead.
            if (layout.prescale > 1 && targets_ &&
                ensure_texture(prescaled_, prescaled_width_, prescaled_height_,
                               source_width_ * layout.prescale, source_height_ * layout.prescale,
                               SDL_TEXTUREACCESS_TARGET)) {
                // Nearest keeps pixel edges hard in the whole-number step, and linear then smooths
                // only the rest. A 320x200 screen in a 1000x750 window is enlarged to 960x600
                // first and then stretched to fill it.
                SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
                SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
                SDL_SetRenderTarget(renderer_, prescaled_);
                SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
                // Back to the window before the final copy, which would otherwise draw the
                // prescaled texture into itself.
                SDL_SetRenderTarget(renderer_, nullptr);
                picture = prescaled_;
            } else {
                SDL_SetTextureScaleMode(source_, SDL_ScaleModeLinear);
            }
            const SDL_Rect where{layout.picture.x, layout.picture.y, layout.picture.width,
                                 layout.picture.height};
            SDL_RenderCopy(renderer_, picture, nullptr, &where);
        }
        SDL_RenderPresent(renderer_);
    }

private:
    // Makes the texture match the wanted size, reusing it when the size is unchanged. The handle
    // and its recorded size are updated in place, so each texture needs its own trio of variables.
    bool ensure_texture(SDL_Texture*& texture, int& width, int& height, int wanted_width,
                        int wanted_height, int access) {
        if (texture != nullptr && width == wanted_width && height == wanted_height) {
            return true;
        }
        if (texture != nullptr) {
            SDL_DestroyTexture(texture);
        }
        texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, wanted_width,
                                    wanted_height);
        // After a failure the size is recorded as 0 beside the null texture, and the next call
        // tries again.
        width = texture != nullptr ? wanted_width : 0;
        height = texture != nullptr ? wanted_height : 0;
        return texture != nullptr;
    }

    SDL_Renderer* renderer_;
    const WindowOptions& options_;
    std::string name_ = "renderer";
    int max_texture_side_ = 0;
    bool targets_ = false;
    SDL_Texture* source_ = nullptr;
    int source_width_ = 0;
    int source_height_ = 0;
    SDL_Texture* prescaled_ = nullptr;
    int prescaled_width_ = 0;
    int prescaled_height_ = 0;
    std::vector<uint32_t> argb_;
};

// Without one (a software rasteriser would scale every pixel of every
// frame): the picture is made on the CPU straight into the window's
// surface, and only the rows that changed are sent to the display.
class SurfacePresenter : public Presenter {
public:
    SurfacePresenter(SDL_Window* window, const WindowOptions& options)
        : window_(window), options_(options) {}

    const char* name() const override { return "surface"; }

    void reshaped() override { surface_ = nullptr; }  // a new surface, drawn anew

    void show(const Frame* frame, bool fresh) override {
        // Asked for on every call, because SDL invalidates the window surface when the window is
        // resized.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) {
            return;
        }
        if (frame == nullptr) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            SDL_UpdateWindowSurface(window_);
            return;
        }
        const int width = frame->screen.width;
        const int height = frame->screen.height;
        const PictureLayout layout =
            layout_picture(width, height, surface->w, surface->h, options_, 0);
        // Any difference from the last drawing forces a full redraw. The first call always takes
        // this path, as surface_ starts null; reshaped() brings that state back, which matters
        // because a new surface may have the old one's address.
        const bool reshaped = surface != surface_ || surface->w != surface_width_ ||
                              surface->h != surface_height_ || layout != layout_ ||
                              width != screen_width_ || height != screen_height_;
        if (reshaped) {
            surface_ = surface;
            surface_width_ = surface->w;
            surface_height_ = surface->h;
            layout_ = layout;
            screen_width_ = width;
            screen_height_ = height;
            scaler_.configure(width, height, layout.prescale, layout.picture.width,
                              layout.picture.height);
            // Clears the whole surface so that the bars around the picture keep nothing of the
            // earlier shape.
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        } else if (!fresh) {
            SDL_UpdateWindowSurface(window_);  // exposed: the surface still holds it
            return;
        }

        const ColourValues colours = argb_colours(frame->screen.palette);
        const uint32_t format = surface->format->format;
        // Both formats are 32 bits wide with red, green and blue in the same places, so ARGB
        // values can be written unconverted.
        const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
        const PixelRect& at = layout.picture;
        std::pair<int, int> rows;
        if (SDL_MUSTLOCK(surface)) {
            SDL_LockSurface(surface);
        }
        if (direct) {
            // The address of the picture's top left pixel. The pitch counts bytes and may include
            // padding, so it is used as it is here and divided by four for the scaler, which
            // counts in pixels.
            auto* origin = static_cast<uint8_t*>(surface->pixels) +
                           static_cast<size_t>(at.y) * static_cast<size_t>(surface->pitch) +
                           static_cast<size_t>(at.x) * sizeof(uint32_t);
            rows = scaler_.draw(frame->screen.pixels.data(), colours,
                                reinterpret_cast<uint32_t*>(origin),
                                static_cast<size_t>(surface->pitch) / sizeof(uint32_t));
        } else {
            // Holds the complete picture from call to call; with the size unchanged, resize leaves
            // the contents alone.
            staging_.resize(static_cast<size_t>(at.width) * static_cast<size_t>(at.height));
            rows = scaler_.draw(frame->screen.pixels.data(), colours, staging_.data(),
                                static_cast<size_t>(at.width));
            // The rows are a half-open range counted from the top of the picture; equal ends mean
            // that nothing changed.
            if (rows.second > rows.first) {
                auto* target = static_cast<uint8_t*>(surface->pixels) +
                               static_cast<size_t>(at.y + rows.first) *
                                   static_cast<size_t>(surface->pitch) +
                               static_cast<size_t>(at.x) * surface->format->BytesPerPixel;
                SDL_ConvertPixels(at.width, rows.second - rows.first, SDL_PIXELFORMAT_ARGB8888,
                                  &staging_[static_cast<size_t>(rows.first) *
                                            static_cast<size_t>(at.width)],
                                  at.width * static_cast<int>(sizeof(uint32_t)), format, target,
                                  surface->pitch);
            }
        }
        if (SDL_MUSTLOCK(surface)) {
            SDL_UnlockSurface(surface);
        }
        // After a reshape the bars have changed too, so the whole surface is sent. Otherwise one
        // strip is enough: with the picture at y 10 and rows 30 to 50, it starts at 40 and is 20
        // high.
        if (reshaped) {
            SDL_UpdateWindowSurface(window_);
        } else if (rows.second > rows.first) {
            const SDL_Rect changed{at.x, at.y + rows.first, at.width, rows.second - rows.first};
            SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
        }
    }

private:
    SDL_Window* window_;
    const WindowOptions& options_;
    SDL_Surface* surface_ = nullptr;
    int surface_width_ = 0;
    int surface_height_ = 0;
    int screen_width_ = 0;
    int screen_height_ = 0;
    PictureLayout layout_;
    PictureScaler scaler_;
    std::vector<uint32_t> staging_;
};

// An OpenGL renderer whose rasteriser is software (as on a virtual X
// server or a machine without a graphics driver).
bool rasterises_in_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    // Comparing just the first six characters takes in SDL's OpenGL ES renderers as well. Other
    // back ends are not examined and count as hardware.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    // Looked up through SDL, so that this code needs no OpenGL header or library of its own. The
    // function answers for the current context, that of the renderer just created.
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) {
        return false;
    }
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* text = get_string(kGlRenderer);
    if (text == nullptr) {
        return false;
    }
    const std::string name(reinterpret_cast<const char*>(text));
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (name.find(software) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Returns null when neither route works. The caller owns the presenter, which in turn relies on
// the window and options staying alive.
std::unique_ptr<Presenter> make_presenter(SDL_Window* window, const WindowOptions& options) {
    const char* forced = std::getenv("ADVERT_WINDOW_PRESENT");
    // "renderer" and "surface" force a route; anything else, or no variable, leaves the choice to
    // the probe.
    const std::string choice = forced != nullptr ? forced : "";
    // Without a graphics processor, an OpenGL renderer would rasterise in
    // software: don't even start one (that alone takes tens of ms).
    if (choice == "renderer" || (choice != "surface" && may_render_on_gpu(window))) {
        SDL_Renderer* renderer = SDL_CreateRenderer(
            window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        // When forced, a second try without flags accepts any renderer SDL can offer, even one
        // without acceleration or vsync.
        if (renderer == nullptr && choice == "renderer") {
            renderer = SDL_CreateRenderer(window, -1, 0);
        }
        if (renderer != nullptr && (choice == "renderer" || !rasterises_in_software(renderer))) {
            return std::make_unique<RendererPresenter>(renderer, options);
        }
        // A rejected renderer has to go before the surface is requested, as SDL does not allow
        // both on one window.
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
    }
    // Set before the first SDL_GetWindowSurface call, where SDL reads it; "0" stops SDL from
    // backing the surface with an accelerated renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window) == nullptr) {
        return nullptr;
    }
    return std::make_unique<SurfacePresenter>(window, options);
}


}  // namespace host::win
