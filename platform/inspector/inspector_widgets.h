// The field editors of the inspector's overlay: one ImGui widget per kind
// of declared field, each edit going through InspectorSession (so it is
// checked, applied at once and undoable). Only the overlay includes this.
#pragma once
#include <string>

#include "platform/object/fields.h"

namespace platform {

class EngineObject;
class InspectorSession;

// Draws the editor of `field` (at `path` of `target`, shown as `label`).
void DrawFieldEditor(InspectorSession& session, EngineObject& target, const std::string& path, const char* label,
                     const FieldRef& field);
// Every declared field of `target`, in declaration order.
void DrawFieldEditors(InspectorSession& session, EngineObject& target);

}  // namespace platform
