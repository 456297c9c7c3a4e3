// The browser display: a WebGL 2 context on the page's canvas (GLES 3 maps
// onto it), the page's touch, mouse, key and focus events, and the canvas
// kept at the size the page gives it times the device pixel ratio (up to
// 3), where the interface is drawn; the scene is drawn at the render ratio
// (the device's up to a lower cap, lowered while frames come late) and
// scaled up to it, so a slow phone spends fewer pixels on the scene while
// text and buttons stay sharp.
//
// Events arrive from the browser between frames; they are queued as the
// engine's raw events and handed over by PumpEvents at the start of the
// next frame. Touch and handled key events are taken from the page
// (preventDefault), so a touch neither scrolls nor zooms the page nor comes
// back as a mouse event. The browser shows the frame itself when the
// animation-frame callback returns: Present has nothing to do.
//
// The browser may take the WebGL context away (webglcontextlost) and give
// it back later (webglcontextrestored): the game runs on meanwhile and the
// GL device draws nothing, then builds its objects again on the context
// that came back (platform/backend/gl_context.h).
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>


#include <algorithm>
#include <cmath>

#include "platform/backend/gl_context.h"
#include "platform/backend/render_scale.h"
#include "platform/backend/web_input.h"
#include "platform/render/display.h"
#include "platform/input/input.h"
#include "platform/base/log.h"
#include "platform/backend/frame_screenshot.h"
#include "platform/render/detail/render_device.h"

// clang-format off
// The page's safe-area insets in CSS pixels (left, top, right, bottom):
// the padding of its #safe element, which is the browser's
// env(safe-area-inset-*); zero without one.
EM_JS(void, rs_page_safe_area, (double* out), {
  var e = document.getElementById('safe');
  var s = e ? getComputedStyle(e) : null;
  var sides = ['paddingLeft', 'paddingTop', 'paddingRight', 'paddingBottom'];
  for (var i = 0; i < 4; ++i) HEAPF64[(out >> 3) + i] = s ? (parseFloat(s[sides[i]]) || 0) : 0;
});
// Puts a user's touch, mouse or key event into the page (for
// WebDisplay::PostEvent): a real DOM event dispatched on the canvas (keys
// on the window), so the page's own listeners take it exactly as they take
// a finger's, with the browser's own Touch and event objects. `kind`: 0-3
// touchstart, touchmove, touchend, touchcancel; 4-6 mousedown, mouseup,
// mousemove; 7-8 keydown, keyup. `x`, `y`: CSS pixels from the canvas's
// top-left. The fingers still down are kept, since every touch event lists
// them all.
EM_JS(int, rs_page_post_event, (int kind, int id, int x, int y, int button, const char* key, const char* code), {
  var canvas = document.querySelector('#canvas');
  if (!canvas) return 0;
  var r = canvas.getBoundingClientRect();
  var cx = r.left + x, cy = r.top + y;
  if (kind <= 3) {
    if (typeof Touch === 'undefined' || typeof TouchEvent === 'undefined') return 0;
    var down = Module.rsPostedTouches || (Module.rsPostedTouches = new Map());
    var t = new Touch({identifier: id, target: canvas, clientX: cx, clientY: cy, pageX: cx + scrollX,
                       pageY: cy + scrollY, screenX: cx, screenY: cy, radiusX: 1, radiusY: 1, force: 1});
    if (kind <= 1) down.set(id, t);
    else down.delete(id);
    var all = Array.from(down.values());
    var type = ['touchstart', 'touchmove', 'touchend', 'touchcancel'][kind];
    canvas.dispatchEvent(new TouchEvent(type, {touches: all, targetTouches: all, changedTouches: [t],
                                               bubbles: true, cancelable: true, composed: true}));
    return 1;
  }
  if (kind <= 6) {
    var held = Module.rsPostedButtons || 0;
    if (kind === 4) held |= 1 << button;
    if (kind === 5) held &= ~(1 << button);
    Module.rsPostedButtons = held;
    var name = ['mousedown', 'mouseup', 'mousemove'][kind - 4];
    canvas.dispatchEvent(new MouseEvent(name, {clientX: cx, clientY: cy, screenX: cx, screenY: cy,
                                               button: kind === 6 ? 0 : button, buttons: held,
                                               bubbles: true, cancelable: true, composed: true, view: window}));
    return 1;
  }
  window.dispatchEvent(new KeyboardEvent(kind === 7 ? 'keydown' : 'keyup',
                                         {key: UTF8ToString(key), code: UTF8ToString(code),
                                          bubbles: true, cancelable: true}));
  return 1;
});
// clang-format on

namespace platform {

namespace {

constexpr const char* kCanvas = "#canvas";
// The canvas's pixels per CSS pixel at most: a phone's screen has no more
// than three, and the interface is all that is drawn at it.
constexpr double kMaxCanvasRatio = 3.0;
// Frames between looks at the safe area (a rotation or a browser's bars
// change it, not always with a resize event).
constexpr int kSafeAreaEvery = 15;

class WebDisplay;
WebDisplay* g_display = nullptr;  // the page has one canvas

class WebDisplay final : public Display {
 public:
  ~WebDisplay() override {
    RemoveCallbacks();
    gpu::NotifyContextLost();
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
    if (g_display == this) g_display = nullptr;
  }

  bool Open(const DisplayOptions& o) {
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.majorVersion = 2;
    a.minorVersion = 0;
    a.alpha = EM_FALSE;
    // Frames are drawn into the device's own target (with its depth
    // buffer) and copied to the canvas: a multisampled or deep canvas
    // buffer would only cost memory, and a copy into a multisampled one is
    // not allowed.
    a.depth = EM_FALSE;
    a.stencil = EM_FALSE;
    a.antialias = EM_FALSE;
    a.preserveDrawingBuffer = EM_FALSE;
    a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    a.enableExtensionsByDefault = EM_TRUE;
    highDpi_ = o.highDpi;
    Resize();
    context_ = emscripten_webgl_create_context(kCanvas, &a);
    if (context_ <= 0) {
      Log::Error("Display: this browser gives no WebGL 2 context (code " + std::to_string(context_) + ")");
      context_ = 0;
      return false;
    }
    emscripten_webgl_make_context_current(context_);
    gpu::KeepSourcesForRestore(true);
    g_display = this;
    AddCallbacks();
    return true;
  }

  void PumpEvents(std::vector<InputEvent>& out, bool& quit) override {
    (void)quit;  // a page is closed by the browser, never by the game
    // The browser reports a loss by an event some time after it happened;
    // a frame that starts on a lost context already draws nothing.
    if (!contextLost_ && emscripten_is_webgl_context_lost(context_)) LoseContext();
    if (++framesSinceSafeArea_ >= kSafeAreaEvery) ReadSafeArea();
    // Frames that come late draw fewer pixels (render_scale.h).
    const double now = emscripten_get_now();
    if (lastPump_ > 0 && highDpi_ && scale_.Frame(now - lastPump_)) ApplyRenderRatio();
    lastPump_ = now;
    out.insert(out.end(), queue_.begin(), queue_.end());
    queue_.clear();
  }

  void Present() override {}

  int Width() const override { return surface_.width; }
  int Height() const override { return surface_.height; }

  bool SaveScreenshot(const std::string& path) override { return SaveFrameScreenshot(path); }

  // The event goes through the page as a user's would: the listeners
  // below queue it, and the next PumpEvents hands it over.
  bool PostEvent(const InputEvent& e) override {
    using T = InputEventType;
    switch (e.type) {
      case T::FingerDown:
      case T::FingerMove:
      case T::FingerUp:
      case T::FingerCancel: {
        const glm::ivec2 at = WebCssOfFinger(surface_, e.position);
        return rs_page_post_event(static_cast<int>(e.type) - static_cast<int>(T::FingerDown), e.id, at.x, at.y, 0,
                                  "", "") != 0;
      }
      case T::MouseDown:
      case T::MouseUp:
      case T::MouseMove: {
        const int button = e.type == T::MouseMove ? 0 : WebDomButton(e.id);
        if (button < 0) return false;
        const glm::ivec2 at = WebCssOfMouse(surface_, e.position);
        const int kind = e.type == T::MouseDown ? 4 : e.type == T::MouseUp ? 5 : 6;
        return rs_page_post_event(kind, 0, at.x, at.y, button, "", "") != 0;
      }
      case T::KeyDown:
      case T::KeyUp: {
        const WebKeyNames names = WebKeyOf(e.key);
        if (names.key.empty()) return false;
        return rs_page_post_event(e.type == T::KeyDown ? 7 : 8, 0, 0, 0, 0, names.key.c_str(), names.code.c_str()) != 0;
      }
      default: return false;  // a resize or a focus loss is the browser's to make
    }
  }

 private:
  // Sizes the canvas's drawing buffer to its CSS size times the device's
  // ratio (up to kMaxCanvasRatio), the resolution the interface is drawn
  // at; true when that changed the drawable size. The browser scales the
  // canvas to its CSS size.
  bool Resize() {
    double cw = 0, ch = 0;
    emscripten_get_element_css_size(kCanvas, &cw, &ch);
    const double device = emscripten_get_device_pixel_ratio();
    if (device != deviceRatio_) {
      deviceRatio_ = device;
      scale_.SetDeviceRatio(device);
    }
    canvasRatio_ = highDpi_ ? std::clamp(std::isfinite(device) ? device : 1.0, 1.0, kMaxCanvasRatio) : 1.0;
    WebSurface s;
    s.cssWidth = std::max(1.0, cw);
    s.cssHeight = std::max(1.0, ch);
    s.width = std::max(1, static_cast<int>(std::lround(s.cssWidth * canvasRatio_)));
    s.height = std::max(1, static_cast<int>(std::lround(s.cssHeight * canvasRatio_)));
    const bool changed = s.width != surface_.width || s.height != surface_.height;
    surface_ = s;
    if (changed) emscripten_set_canvas_element_size(kCanvas, s.width, s.height);
    ApplyRenderRatio();
    ReadSafeArea();
    return changed;
  }

  // The scene's pixels per CSS pixel (render_scale.h; Module.renderRatio
  // shows it) as a share of the canvas's.
  void ApplyRenderRatio() {
    const double ratio = highDpi_ ? std::min(scale_.Ratio(), canvasRatio_) : 1.0;
    SetWorldScale(ratio / canvasRatio_);
    EM_ASM({ Module.renderRatio = $0; Module.canvasRatio = $1; }, ratio, canvasRatio_);
  }

  // The insets in the drawing buffer's pixels, for the interface layout.
  void ReadSafeArea() {
    framesSinceSafeArea_ = 0;
    double css[4];
    rs_page_safe_area(css);
    const double sx = surface_.width / surface_.cssWidth, sy = surface_.height / surface_.cssHeight;
    Input::Current().SetSafeAreaInsets({static_cast<float>(css[0] * sx), static_cast<float>(css[1] * sy),
                                        static_cast<float>(css[2] * sx), static_cast<float>(css[3] * sy)});
  }

  void AddCallbacks() {
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(kCanvas, this, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnBlur);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnResize);
    emscripten_set_orientationchange_callback(this, EM_TRUE, OnOrientation);
    emscripten_set_webglcontextlost_callback(kCanvas, this, EM_TRUE, OnContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, this, EM_TRUE, OnContextRestored);
  }

  void RemoveCallbacks() {
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_mouseup_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, nullptr);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_orientationchange_callback(nullptr, EM_TRUE, nullptr);
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_TRUE, nullptr);
  }

  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* d = static_cast<WebDisplay*>(user);
    WebTouchKind kind = WebTouchKind::Start;
    if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) kind = WebTouchKind::Move;
    else if (type == EMSCRIPTEN_EVENT_TOUCHEND) kind = WebTouchKind::End;
    else if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) kind = WebTouchKind::Cancel;
    std::vector<WebTouchPoint> points;
    const int n = std::min(e->numTouches, 32);
    for (int i = 0; i < n; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      points.push_back({t.identifier, static_cast<double>(t.targetX), static_cast<double>(t.targetY), t.isChanged != 0});
    }
    TranslateWebTouches(kind, points, d->surface_, d->queue_);
    return EM_TRUE;
  }

  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto* d = static_cast<WebDisplay*>(user);
    const glm::vec2 pos = WebMousePixel(d->surface_, e->targetX, e->targetY);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      d->queue_.push_back(InputEvent::MouseMove(pos));
      return EM_TRUE;
    }
    const int button = WebMouseButton(e->button);
    if (button < 0) return EM_FALSE;
    d->queue_.push_back(type == EMSCRIPTEN_EVENT_MOUSEDOWN ? InputEvent::MouseDown(button, pos)
                                                           : InputEvent::MouseUp(button, pos));
    return EM_TRUE;
  }

  static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    auto* d = static_cast<WebDisplay*>(user);
    const Key key = KeyFromWebKey(e->key, e->code);
    if (key == Key::Unknown) return EM_FALSE;  // the browser keeps its own keys
    if (e->repeat) return EM_TRUE;
    d->queue_.push_back(type == EMSCRIPTEN_EVENT_KEYDOWN ? InputEvent::KeyDown(key) : InputEvent::KeyUp(key));
    return EM_TRUE;
  }

  static EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* user) {
    static_cast<WebDisplay*>(user)->queue_.push_back(InputEvent::FocusLost());
    return EM_FALSE;
  }

  static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    if (e->hidden) static_cast<WebDisplay*>(user)->queue_.push_back(InputEvent::FocusLost());
    return EM_FALSE;
  }

  void QueueResize() {
    if (Resize()) queue_.push_back(InputEvent::Resize(surface_.width, surface_.height));
  }
  static EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* user) {
    static_cast<WebDisplay*>(user)->QueueResize();
    return EM_FALSE;
  }
  static EM_BOOL OnOrientation(int, const EmscriptenOrientationChangeEvent*, void* user) {
    static_cast<WebDisplay*>(user)->QueueResize();
    return EM_FALSE;
  }

  // Taking the event (true: its default prevented) is what tells the
  // browser the page wants the context back.
  void LoseContext() {
    contextLost_ = true;
    Log::Warning("Display: the browser took the WebGL context away; drawing nothing until it comes back");
    gpu::NotifyContextLost();
  }
  static EM_BOOL OnContextLost(int, const void*, void* user) {
    auto* d = static_cast<WebDisplay*>(user);
    if (!d->contextLost_) d->LoseContext();
    return EM_TRUE;
  }
  static EM_BOOL OnContextRestored(int, const void*, void* user) {
    static_cast<WebDisplay*>(user)->contextLost_ = false;
    Log::Info("Display: the WebGL context is back");
    gpu::NotifyContextRestored();
    return EM_TRUE;
  }

  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  WebSurface surface_;
  bool highDpi_ = true;
  bool contextLost_ = false;
  int framesSinceSafeArea_ = 0;
  RenderScale scale_{1.0};
  double deviceRatio_ = 0;
  double canvasRatio_ = 1;
  double lastPump_ = 0;
  std::vector<InputEvent> queue_;
};

}  // namespace

std::unique_ptr<Display> Display::Open(const DisplayOptions& options) {
  if (g_display) {
    Log::Error("Display: the page's canvas is already in use");
    return nullptr;
  }
  auto d = std::make_unique<WebDisplay>();
  if (!d->Open(options)) return nullptr;
  return d;
}

bool Display::Available() { return true; }
std::string Display::LastFailure() { return {}; }

}  // namespace platform
