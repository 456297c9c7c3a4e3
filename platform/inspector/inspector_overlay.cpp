// The overlay's windows. One ImGui window on the left, so the game stays in
// view on a phone-shaped screen: the tools row (pause, step, time scale,
// undo, redo, save, pick, level map), the message line, tabs for the scene
// tree, the assets and the watched values, and below them the selection's
// fields. ImGui keeps no state of ours: everything shown is read from the
// engine each frame.
#include "platform/inspector/inspector_overlay.h"

#include <algorithm>
#include <deque>
#include <map>
#include <filesystem>
#include <utility>

#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_stdlib.h>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/inspector/inspector_hooks.h"
#include "platform/inspector/inspector_widgets.h"
#include "platform/object/scene_object.h"
#include "platform/scene/asset.h"

namespace platform {

namespace {
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kFontPixels = 15;
}  // namespace

// What the overlay keeps between frames. The filters, pick and recent triggers last, while
// controls and rows are emptied and filled again by each frame that is built.
struct InspectorOverlay::Ui {
  ImGuiContext* ownContext = nullptr;  // when there is no backend
  std::string treeFilter, assetFilter, watchFilter;
  bool pick = false;
  std::vector<WatchEntry> variables;
  std::vector<std::string> raised;
  // Triggers raised lately, with the frame, so that one raised once stays
  // readable for a moment.
  std::deque<std::pair<long, std::string>> recent;
  // The object picked in the view, until DrawTree reaches its row, scrolls to it and resets this.
  RefBase scrollTo;
  // The tab to bring forward at the next build, numbered as in Build: 0 scene, 1 assets, 2 watch;
  // -1 for none.
  int showTab = -1;
  std::map<std::string, glm::vec4> controls;
  std::map<uint64_t, glm::vec4> rows;  // by instance id
};

namespace {
InspectorOverlay* g_running = nullptr;

// The last item's rectangle in drawable pixels, bottom-left origin.
glm::vec4 ItemRect() {
  // Call it right after the item it measures. ImGui counts y down from the top, so the item's
  // lower edge b.y becomes the smaller value: in a display 1280 high at scale 1, an item from y 10
  // to 30 gives 1250 to 1270. The result is left, bottom, right, top.
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  const float sx = io.DisplayFramebufferScale.x, sy = io.DisplayFramebufferScale.y;
  return {a.x * sx, (io.DisplaySize.y - b.y) * sy, b.x * sx, (io.DisplaySize.y - a.y) * sy};
}
}  // namespace

InspectorOverlay* InspectorOverlay::Running() { return g_running; }

// Finds a tool by the name Build remembered it under, not by its label. False, with rect
// untouched, if the last built frame did not draw it; while the overlay is closed the rectangles
// of that frame remain.
bool InspectorOverlay::ControlRect(const std::string& name, glm::vec4& rect) const {
  auto it = ui_->controls.find(name);
  if (it == ui_->controls.end()) return false;
  rect = it->second;
  return true;
}

// False also for an object whose row was scrolled out of sight, filtered out or under a closed
// parent, since DrawTree stores visible rows only.
bool InspectorOverlay::RowRect(const EngineObject& object, glm::vec4& rect) const {
  auto it = ui_->rows.find(object.InstanceId());
  if (it == ui_->rows.end()) return false;
  rect = it->second;
  return true;
}

InspectorOverlay::InspectorOverlay(Engine& engine, std::unique_ptr<OverlayBackend> backend, int width, int height)
    : engine_(engine), backend_(std::move(backend)), session_(engine), ui_(std::make_unique<Ui>()),
      width_(width), height_(height) {
  // GetIO below needs a current ImGui context. With a backend, that context must already exist
  // when the backend is handed over; without one, the overlay makes and later destroys its own.
  if (!backend_) ui_->ownContext = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini written into the folder the game runs in
  // Not ImGui's stb_truetype builder: it would run on the engine's own
  // stb_truetype (render/stb_impl.cpp), whose built-in rectangle packer
  // differs from the one ImGui calls after it, and crash.
  io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  std::error_code ec;
  // Without this file no font is added, and ImGui falls back to its built-in one when the atlas is
  // built.
  if (std::filesystem::is_regular_file(kFont, ec)) io.Fonts->AddFontFromFileTTF(kFont, kFontPixels);
  if (!backend_) {
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Asked for its side effect: it builds the font atlas, which ImGui::NewFrame requires and
    // which a rendering backend would otherwise do. The pixels are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 4;
  style.Colors[ImGuiCol_WindowBg].w = 0.88f;
  SetInspectorAvailable(true);
  g_running = this;
}

InspectorOverlay::~InspectorOverlay() {
  SetInspectorAvailable(false);
  // An overlay created later may have taken the slot, and destroying this one must not clear that.
  if (g_running == this) g_running = nullptr;
  // Input goes back to the game while the backend still exists; the next line destroys it.
  if (backend_) backend_->SetCapturing(false, false);
  backend_.reset();  // shuts its ImGui context down
  if (ui_->ownContext) ImGui::DestroyContext(ui_->ownContext);
}

void InspectorOverlay::SetOpen(bool open) {
  if (open == open_) return;
  open_ = open;
  // Pick counts only while the overlay is open, but its checkbox keeps its state for the next
  // opening.
  if (backend_) backend_->SetCapturing(open_, open_ && ui_->pick);
  Log::Info(open_ ? "Inspector: open (F1 closes it)" : "Inspector: closed");
}

// Takes effect at the next Build, so a call while the overlay is closed waits until it opens. The
// values of Tab must match the tab numbers used there.
void InspectorOverlay::ShowTab(Tab tab) { ui_->showTab = static_cast<int>(tab); }

void InspectorOverlay::AfterFrame() {
  // Taken before the key is looked at, so that F1 in the same frame can't leave the request
  // pending and toggle again a frame later. Both together count as one toggle.
  const bool toggle = TakeInspectorToggleRequest();
  if (toggle || Input::Current().GetKeyDown(Key::F1)) SetOpen(!open_);
  if (!open_) return;
  if (backend_) {
    backend_->NewFrame();
  } else {
    // With no backend to fill them in, the display size and frame time must be set here before
    // ImGui::NewFrame; the time is a fixed sixtieth of a second.
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width_), static_cast<float>(height_));
    io.DeltaTime = 1.f / 60.f;
  }
  ImGui::NewFrame();
  // Emptied before Build, so an item that is no longer drawn has no old rectangle to be found by.
  ui_->controls.clear();
  ui_->rows.clear();
  Build();
  ImGui::Render();
  lastVertices_ = ImGui::GetDrawData() ? ImGui::GetDrawData()->TotalVtxCount : 0;
  if (backend_) {
    backend_->Draw();
    backend_->SetCapturing(true, ui_->pick);
  }
  ++framesBuilt_;
}

namespace {

// Draws one object's row and then, if it is open, its children by recursion. Edits and selection
// go through the session. A subtree in which nothing matches the filter is skipped whole, while
// the parents of a match stay.
void DrawTree(InspectorSession& s, SceneObject& o, const std::string& filter, RefBase& scrollTo,
              std::map<uint64_t, glm::vec4>& rows) {
  if (!InspectorSession::SubtreeMatches(o, filter)) return;
  const auto& kids = o.GetTransform().Children();
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (kids.empty()) flags |= ImGuiTreeNodeFlags_Leaf;
  if (s.Selected() == &o) flags |= ImGuiTreeNodeFlags_Selected;
  // While searching, nodes are held open, since a match under a closed parent would stay hidden.
  if (!filter.empty()) ImGui::SetNextItemOpen(true, ImGuiCond_Always);
  // The ancestors of an object picked in the view open to show it.
  if (EngineObject* sel = scrollTo.GetObject())
    if (auto* so = dynamic_cast<SceneObject*>(sel))
      for (Transform* t = so->GetTransform().Parent(); t; t = t->Parent())
        if (&t->Object() == &o) ImGui::SetNextItemOpen(true, ImGuiCond_Always);
  // All rows use the same labels, "##active" and "node", so the object's address is what keeps
  // their ImGui state apart.
  ImGui::PushID(&o);
  bool active = o.ActiveSelf();
  if (ImGui::Checkbox("##active", &active)) s.SetValue(o, "active", active);
  ImGui::SameLine();
  // The checkbox above may change the active state, so this test and the one before PopStyleColor
  // both come after it. They must agree, or ImGui's style stack is left unbalanced.
  if (!o.ActiveInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  const bool open = ImGui::TreeNodeEx("node", flags, "%s", o.Name().c_str());
  if (ImGui::IsItemVisible()) rows[o.InstanceId()] = ItemRect();
  if (!o.ActiveInHierarchy()) ImGui::PopStyleColor();
  // A click on the arrow only opens or closes the node and leaves the selection alone.
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) s.Select(&o);
  if (scrollTo.GetObject() == &o) {
    // Scrolls to the last item, so it has to follow the row itself. The reset makes it happen
    // once; otherwise the list would jump back whenever the user scrolled away.
    ImGui::SetScrollHereY();
    scrollTo.Reset();
  }
  if (open) {
    for (Transform* c : kids) DrawTree(s, c->Object(), filter, scrollTo, rows);
    ImGui::TreePop();
  }
  ImGui::PopID();
}

// Shows a scene object with its transform and components, or else treats the selection as an asset
// with one set of fields. The selection is fetched anew each frame, and none leaves just a hint.
void DrawSelection(InspectorSession& s) {
  EngineObject* sel = s.Selected();
  if (!sel) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("Select an object in the tree or an asset, or click one in the view with Pick on.");
    ImGui::PopStyleColor();
    return;
  }
  if (auto* o = dynamic_cast<SceneObject*>(sel)) {
    ImGui::Text("%s", o->Name().c_str());
    ImGui::SameLine();
    ImGui::TextDisabled("layer %d, tag %s", o->Layer(), o->Tag().c_str());
    bool active = o->ActiveSelf();
    if (ImGui::Checkbox("active", &active)) s.SetValue(*o, "active", active);
    for (const char* field : {"position", "rotation", "scale"}) {
      nlohmann::json v = s.GetValue(*o, field);
      float f[3] = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
      // Rotation moves 0.5 for each pixel dragged, the others 0.01. The last argument of SetValue
      // is false on the frame the field is grabbed and true while it stays held, so the session
      // can tell a continued drag from a new edit.
      if (ImGui::DragFloat3(field, f, std::string(field) == "rotation" ? 0.5f : 0.01f))
        s.SetValue(*o, field, nlohmann::json::array({f[0], f[1], f[2]}), ImGui::IsItemActive() && !ImGui::IsItemActivated());
    }
    for (Component* c : o->Components()) {
      // An object can show several components with the same labels, so each gets its own ID scope.
      ImGui::PushID(c);
      bool enabled = c->Enabled();
      if (ImGui::Checkbox("##enabled", &enabled)) c->SetEnabled(enabled);
      ImGui::SameLine();
      if (ImGui::CollapsingHeader(c->Type().name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) DrawFieldEditors(s, *c);
      ImGui::PopID();
    }
    return;
  }
  ImGui::Text("%s", sel->Name().c_str());
  ImGui::SameLine();
  ImGui::TextDisabled("(%s)", sel->Type().name.c_str());
  DrawFieldEditors(s, *sel);
}

}  // namespace

void InspectorOverlay::Build() {
  InspectorSession& s = session_;
  const ImGuiIO& io = ImGui::GetIO();
  // Picking: a click in the view (not on the overlay) selects what is under it.
  if (ui_->pick && ImGui::IsMouseClicked(0) && !io.WantCaptureMouse) {
    // PickAt is given drawable pixels counted from the bottom left, whereas ImGui's mouse counts
    // from the top left. In a display 640 high at scale 2, a mouse y of 100 becomes (640 - 100) *
    // 2 = 1080. A click that hits nothing keeps the selection.
    const float x = io.MousePos.x * io.DisplayFramebufferScale.x;
    const float y = (io.DisplaySize.y - io.MousePos.y) * io.DisplayFramebufferScale.y;
    if (SceneObject* hit = s.PickAt(x, y)) {
      s.Select(hit);
      ui_->scrollTo.Reset(hit);
    }
  }
  // Wide enough for its rows, and the game stays in view beside it.
  const float width = std::min(440.f, std::max(270.f, io.DisplaySize.x * 0.6f));
  // Position and size are only starting values, so the user's own moves hold afterwards. The width
  // is 0.6 of the display, kept between 270 and 440: 360 gives 270, 720 gives 432 and 1280 gives
  // 440.
  ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(width, io.DisplaySize.y), ImGuiCond_FirstUseEver);
  // Begin returns false when the window is collapsed, yet End is still due. No control is
  // remembered in such a frame.
  if (!ImGui::Begin("Inspector (F1)")) {
    ImGui::End();
    return;
  }
  // Tools.
  auto remember = [this](const char* name) { ui_->controls[name] = ItemRect(); };
  ImGui::Checkbox("Pause", &s.paused);
  // Must come straight after its item, as ItemRect measures the last one submitted.
  remember("Pause");
  ImGui::SameLine();
  if (ImGui::Button("Step")) {
    // Pausing as well means that Step pressed in a running game leaves it standing after the step.
    s.paused = true;
    s.StepOnce();
  }
  remember("Step");
  ImGui::SameLine();
  if (ImGui::Button("x1")) s.timeScale = 1;
  ImGui::SameLine();
  // A tiny negative width is ImGui's way to stretch the slider to the right edge.
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::SliderFloat("##time", &s.timeScale, 0.f, 4.f, "time x%.2f");
  ImGui::BeginDisabled(!s.CanUndo());
  if (ImGui::Button("Undo")) s.Undo();
  remember("Undo");
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::BeginDisabled(!s.CanRedo());
  if (ImGui::Button("Redo")) s.Redo();
  remember("Redo");
  ImGui::EndDisabled();
  ImGui::SameLine();
  // Read once, so the label and the disabled state agree even if the click saves. The label
  // changes with the count, which is why the button is remembered as plain "Save".
  const size_t unsaved = s.UnsavedCount();
  const std::string save = "Save (" + std::to_string(unsaved) + ")";
  ImGui::BeginDisabled(unsaved == 0);
  if (ImGui::Button(save.c_str())) s.Save();
  remember("Save");
  ImGui::EndDisabled();
  ImGui::SameLine();
  // The backend hears of the change at once, so that clicks in the view are captured or released
  // with the checkbox.
  if (ImGui::Checkbox("Pick", &ui_->pick) && backend_) backend_->SetCapturing(true, ui_->pick);
  remember("Pick");
  if (const auto& map = InspectorLevelMap()) {
    ImGui::SameLine();
    if (ImGui::Button("Level map")) map();
  }
  if (!s.Message().empty()) ImGui::TextWrapped("%s", s.Message().c_str());

  // The tab's list gets 42 percent of the height left below the tools, and the selection takes the
  // rest: 1000 pixels give a list of 420.
  const float listHeight = ImGui::GetContentRegionAvail().y * 0.42f;
  // Taken and cleared in one go: the flag forces its tab for one frame, and repeating it would
  // stop the user from switching tabs.
  const int show = std::exchange(ui_->showTab, -1);
  auto TabFlags = [show](int tab) { return show == tab ? ImGuiTabItemFlags_SetSelected : 0; };
  if (ImGui::BeginTabBar("views")) {
    if (ImGui::BeginTabItem("Scene", nullptr, TabFlags(0))) {
      ImGui::InputTextWithHint("##tree", "search by name", &ui_->treeFilter);
      ImGui::BeginChild("tree", ImVec2(0, listHeight), true);
      for (auto& scene : engine_.LoadedScenes()) {
        // A closed node needs no TreePop, so continue is right here. The scene's address serves as
        // the ID, which keeps two scenes of one name apart.
        if (!ImGui::TreeNodeEx(scene.get(), ImGuiTreeNodeFlags_DefaultOpen, "%s", scene->Name().c_str())) continue;
        for (SceneObject* root : scene->Roots()) DrawTree(s, *root, ui_->treeFilter, ui_->scrollTo, ui_->rows);
        ImGui::TreePop();
      }
      ImGui::EndChild();
      ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Assets", nullptr, TabFlags(1))) {
      ImGui::InputTextWithHint("##assets", "search by id or class", &ui_->assetFilter);
      ImGui::BeginChild("assets", ImVec2(0, listHeight), true);
      for (Asset* a : engine_.Assets().All()) {
        const std::string text = a->Id() + "  (" + a->Type().name + ")";
        // The search runs on the whole row text, which is how one filter finds both ids and
        // classes. Case matters.
        if (!ui_->assetFilter.empty() && text.find(ui_->assetFilter) == std::string::npos) continue;
        if (ImGui::Selectable(text.c_str(), s.Selected() == a)) s.Select(a);
      }
      ImGui::EndChild();
      ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Watch", nullptr, TabFlags(2))) {
      InspectorWatch* watch = GetInspectorWatch();
      ImGui::InputTextWithHint("##watch", "search by name", &ui_->watchFilter);
      ImGui::BeginChild("watch", ImVec2(0, listHeight), true);
      if (!watch) {
        ImGui::TextDisabled("No shared variables in this program.");
      } else {
        ui_->variables.clear();
        ui_->raised.clear();
        // Runs only while this tab is shown, so triggers raised while another tab is in front do
        // not enter the recent list.
        watch->Collect(engine_, ui_->variables, ui_->raised);
        const long frame = engine_.GetTime().FrameCount();
        for (auto& r : ui_->raised) ui_->recent.emplace_back(frame, r);
        // Drops entries older than 90 frames, 1.5 s at 60 frames a second, and the oldest ones
        // beyond 24. At frame 200, those from before frame 110 go.
        while (!ui_->recent.empty() && (ui_->recent.front().first < frame - 90 || ui_->recent.size() > 24))
          ui_->recent.pop_front();
        ImGui::TextDisabled("Triggers raised (this frame bright, the last 1.5 s dim):");
        // Backwards, so the newest trigger is on top.
        for (auto it = ui_->recent.rbegin(); it != ui_->recent.rend(); ++it) {
          if (it->first == frame)
            ImGui::TextColored(ImVec4(1, 0.85f, 0.3f, 1), "  %s", it->second.c_str());
          else
            ImGui::TextDisabled("  %s", it->second.c_str());
        }
        ImGui::Separator();
        if (ImGui::BeginTable("vars", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
          for (const WatchEntry& v : ui_->variables) {
            if (!ui_->watchFilter.empty() && v.name.find(ui_->watchFilter) == std::string::npos) continue;
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            // Variables may share a name, so the entry's address tells their rows apart.
            ImGui::PushID(&v);
            // An entry without an object is listed but can't be selected.
            if (ImGui::Selectable(v.name.c_str(), v.object && s.Selected() == v.object) && v.object) s.Select(v.object);
            ImGui::PopID();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(v.value.c_str());
          }
          ImGui::EndTable();
        }
      }
      ImGui::EndChild();
      ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
  }
  ImGui::Separator();
  ImGui::BeginChild("selection");
  // A negative width leaves that much free on the right: 7.5 times a font size of 15 is 112.5
  // pixels.
  ImGui::PushItemWidth(-ImGui::GetFontSize() * 7.5f);  // room for the field names
  DrawSelection(s);
  ImGui::PopItemWidth();
  ImGui::EndChild();
  ImGui::End();
}

}  // namespace platform
