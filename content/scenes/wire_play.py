#!/usr/bin/env python3
# Wires the play scene's piñatas, colour schemes, stand and interface into
# Play.json (in place; running it again changes nothing).
#
#   python3 content/scenes/wire_play.py
#
# The piñatas and colour schemes follow the files present, and the script
# prints what it wired:
# - `Levels`: one child per piñata template (content/templates/pinata_*.json,
#   see content/templates/make_pinatas.py). Children already wired keep
#   their place, name and pose but for the height, which is the template's:
#   its rope reaches the stand's bar. A new template is added at the end, a
#   child whose template is gone is dropped; children that are no piñata
#   template instances are left as they are.
# - GameplayManager `colorSchemes`: every `ColorSchemeSO` of the asset files
#   (content/assets/**, content/assets/game/schemes.json first): listed ones
#   keep their order, new ones are added at the end, gone ones dropped.
# What else it writes, and overwrites at every run: the `Stand`, the `Canvas`
# (the interface) and `DebugCanvas`, the `Host` services, the rig's `Shake`,
# the ball's BallScript layers and size reference and PlayerBall shakes, the
# GameplayManager's references to the interface, the debug panel and the
# coin materials, SingletonPreferences, and content/assets/ui/buttons.json.
# Tuning values it would otherwise have no source for (BallScript's powers,
# the GameplayManager's coin timings and values, the perfect fog) are the
# scene's: it only fills one that is missing, so a value edited in Play.json
# stays.
import glob, json, os, sys

sys.dont_write_bytecode = True  # no cache folder among the content files
from wiring_files import write_if_changed

PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Play.json")
CONTENT = os.path.dirname(os.path.dirname(PATH))
BAR_Y = 7.9      # the stand's bar, which the piñatas' ropes reach (content/templates/make_pinatas.py)
PINATA_Z = 72    # the piñata hangs over the arena past the finish line
def var(a): return {"useMode": "useVariable", "variable": {"asset": a}}
REF = var
def const(v): return {"constantValue": v}
def comp(cls, fields=None): return {"class": cls, "fields": fields or {}}
def rect(amin, amax, pivot, pos, size):
    return comp("RectTransform", {"anchorMin": amin, "anchorMax": amax, "pivot": pivot,
                                  "anchoredPosition": pos, "sizeDelta": size})
def land(amin, amax, pivot, pos, size):
    """The element's rectangle on a screen wider than tall (its RectTransform
    holds the portrait one)."""
    return comp("UIAspectLayout", {"landscapeAnchorMin": amin, "landscapeAnchorMax": amax, "landscapePivot": pivot,
                                   "landscapePosition": pos, "landscapeSize": size})
def text(s, size, color="#FFFFFF", alignment="MiddleCenter"):
    return comp("UIText", {"text": s, "fontSize": size, "color": color, "alignment": alignment})
def image(color, sprite=None):
    f = {"color": color}
    if sprite: f["sprite"] = {"asset": sprite}
    return comp("UIImage", f)

# The dark chip behind the logo and the read-outs: nearly opaque, so the
# gate's poles and beam behind the top strip do not show through it.
CHIP = [0.08, 0.06, 0.14, 0.92]

BUTTON_TRIGGERS = []
# The keys that press the one main control on screen (PLAY, TRY AGAIN,
# CONTINUE); with no such control shown they do nothing.
KEYS = ["space", "return"]  # every button's own press and release signals, written to ui/buttons.json

def button(parent, name, oid, pos, label, trig, color, size=(640, 180), anchor=(0.5, 0), pivot=(0.5, 0),
           label_size=72, missed="ui.missed", keys=None, landscape=None):
    """A pressable button: the face sinks while held, `trig` fires on release.
    Each button has its own press and release signals: shared ones would
    press every button shown at once. `keys` press it too, while it shows."""
    face = name + "Face"
    press, release = "ui.%s.press" % oid, "ui.%s.release" % oid
    BUTTON_TRIGGERS.extend([press, release])
    return {"name": name, "id": oid, "components": [
        rect(list(anchor), list(anchor), list(pivot), pos, list(size)),
        comp("UIButtonLogic", {"buttonTop": {"object": parent + "/" + name + "/" + face, "class": "UIImage"}, "pressDepth": 16,
                               "pressedTrig": {"asset": press}, "outtedTrig": {"asset": release},
                               "outtedGeneralTrig": {"asset": missed}, "actionTrig": {"asset": trig},
                               **({"keys": keys} if keys else {})})] + ([landscape] if landscape else []),
        "children": [{"name": face, "components": [
            rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]), image(color),
            comp("UIClickerReciever", {"reactOnPress": {"asset": press}, "reactOnOut": {"asset": release}})],
            "children": [{"name": "Label", "id": oid + "Label",
                          "components": [rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]), text(label, label_size)]}]}]}

def screen(oid, name, title, sub, face, control, trig):
    """A screen over the dimmed level; its title stays clear of the read-outs
    along the top."""
    return {"name": name, "id": oid, "active": False, "components": [
        rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]), image([0, 0, 0, 0.55]),
        # The dimming reaches under the notch again; the screen's own
        # controls are placed well inside it.
        comp("SafeArea", {"fit": "WholeScreen"})], "children": [
        {"name": "Title", "components": [rect([0, 0.5], [1, 0.5], [0.5, 0.5], [0, 220], [0, 140]), text(title, 110),
                                          comp("SafeArea", {"fit": "InsideSides"}),
                                          land([0, 0.5], [1, 0.5], [0.5, 0.5], [0, 300], [0, 150])]},
        {"name": "Sub", "components": [rect([0, 0.5], [1, 0.5], [0.5, 0.5], [0, 95], [0, 100]), text(sub, 56),
                                        comp("SafeArea", {"fit": "InsideSides"}),
                                        land([0, 0.5], [1, 0.5], [0.5, 0.5], [0, 175], [0, 90])]},
        {"name": "Face", "id": oid + "Face", "components": [rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, -130], [320, 320]),
                                                             image("#FFFFFF", face),
                                                             land([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, -30], [220, 220])]},
        button("Canvas/Interface/" + name, name + "Button", oid + "Button", [0, 320], control, trig, "#1E7FCC",
               keys=KEYS, landscape=land([0.5, 0], [0.5, 0], [0.5, 0], [0, 120], [560, 160]))]}

def caption(name, pos, s, size=48, oid=None, width=300):
    o = {"name": name, "components": [rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], pos, [width, 100]), text(s, size)]}
    if oid: o["id"] = oid
    return o

def clicker(missed="ui.missed"):
    """The touch layer of a canvas: it casts through the raycaster on its
    parent. Each canvas has its own missed signal: a touch that misses every
    button of one canvas must not cancel a press on the other."""
    return {"name": "Clicker", "components": [comp("UIClickerHost", {"onRaiseMissed": {"asset": missed}})]}

def debug_panel():
    """The tester's panel: the backdrop and interface switches, the colour
    scheme and level steps with their fix switches (each switch's button
    shows its state), and plus/minus tweakers for the level number and the
    gem count. The gesture that opens it (a third finger, or a right click)
    is ThreeFingersEnabler's; the panel is its first child."""
    P = "DebugCanvas/DebugMenu/Panel"
    grey, blue, green = "#5A6270", "#3A78C8", "#3A8A48"
    def b(name, x, y, label, trig, color, w=300):
        return button(P, name, "dbg" + name, [x, y], label, trig, color, size=(w, 120), anchor=(0.5, 0.5),
                      pivot=(0.5, 0.5), label_size=44, missed=DEBUG_MISSED)
    rows = [caption("Title", [0, 760], "DEBUG", 96, width=800),
            b("Background", 0, 600, "Background On", "backOnoff", grey, 640),
            b("Interface", 0, 440, "Interface On", "interfOnoff", grey, 640),
            caption("SchemeCaption", [-380, 260], "SCHEME", width=310),
            b("PrevScheme", -130, 260, "PREV", "prevColor", blue, 180),
            b("NextScheme", 70, 260, "NEXT", "nextColor", blue, 180),
            b("FixScheme", 320, 260, "Unfixed", "fixColor", green, 260),
            caption("LevelCaption", [-380, 100], "LEVEL", width=310),
            b("PrevLevel", -130, 100, "PREV", "prevPinata", blue, 180),
            b("NextLevel", 70, 100, "NEXT", "nextPinata", blue, 180),
            b("FixLevel", 320, 100, "Unfixed", "fixPinata", green, 260)]
    y = -80
    for n, (name, step) in enumerate([("levelN", 1), ("gem", 1)]):
        key = "Tweak" + name[0].upper() + name[1:]
        plus, minus = "dbg.%s.plus" % name, "dbg.%s.minus" % name
        BUTTON_TRIGGERS.extend([plus, minus])
        rows.append({"name": key, "components": [
            rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, y], [900, 120]),
            comp("UINumberTweaker", {"tickAddition": step, "plusAction": {"asset": plus}, "minusAction": {"asset": minus},
                                     "number": {"asset": name},
                                     "numberText": {"object": "dbg%sValue" % key, "class": "UIText"},
                                     "labelText": {"object": "dbg%sName" % key, "class": "UIText"}})],
            "children": [
                {"name": "Name", "id": "dbg%sName" % key, "components": [
                    rect([0, 0], [0, 1], [0, 0.5], [0, 0], [300, 0]), text(name, 48)]},
                button(P + "/" + key, "Minus", "dbg%sMinus" % key, [380, 0], "-", minus, blue, size=(140, 110),
                       anchor=(0, 0.5), pivot=(0.5, 0.5), label_size=64, missed=DEBUG_MISSED),
                {"name": "Value", "id": "dbg%sValue" % key, "components": [
                    rect([0, 0.5], [0, 0.5], [0.5, 0.5], [560, 0], [200, 110]), text("0", 56)]},
                button(P + "/" + key, "Plus", "dbg%sPlus" % key, [740, 0], "+", plus, blue, size=(140, 110),
                       anchor=(0, 0.5), pivot=(0.5, 0.5), label_size=64, missed=DEBUG_MISSED)]})
        y -= 160
    # The desktop's inspector (F1); the button hides itself where there is none.
    BUTTON_TRIGGERS.append("dbg.inspector")
    inspector = b("Inspector", 0, y - 20, "INSPECTOR (F1)", "dbg.inspector", grey, 640)
    inspector["components"].append(comp("InspectorButton", {"openTrig": {"asset": "dbg.inspector"}}))
    rows.append(inspector)
    y -= 160
    rows.append(caption("Hint", [0, y - 40], "right click or a third finger closes this", 40, width=1000))
    panel = {"name": "Panel", "active": False, "components": [
        rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]), image([0.08, 0.09, 0.12, 0.88])], "children": rows}
    return {"name": "DebugCanvas", "components": [
        comp("Canvas", {"referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5, "sortingOrder": 10}),
        comp("CanvasRaycaster")],
        "children": [clicker(DEBUG_MISSED), {"name": "DebugMenu", "components": [
            rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]),
            comp("ThreeFingersEnabler", {"pauseInMenu": True, "saveStartEnd": True, "menuOpenedStart": var("menuOpened")}),
            comp("DebugPanelStarter")], "children": [panel]}]}

DEBUG_MISSED = "ui.debug.missed"
SWITCHES = ["activeInterface", "activeBack", "pinataFixed", "schemeFixed"]
DEBUG_TEXTS = {"textBack": "dbgBackgroundLabel", "textInterface": "dbgInterfaceLabel",
               "textPinataFixed": "dbgFixLevelLabel", "textSchemeFixed": "dbgFixSchemeLabel"}
DEBUG_TRIGGERS = ["backOnoff", "interfOnoff", "fixColor", "nextColor", "prevColor", "fixPinata", "nextPinata",
                  "prevPinata"]


def write_triggers():
    """The buttons' own signals and the debug panel's triggers, one asset file."""
    path = os.path.join(os.path.dirname(PATH), "..", "assets", "ui", "buttons.json")
    ids = BUTTON_TRIGGERS + DEBUG_TRIGGERS + [DEBUG_MISSED] + SETTINGS_TRIGGERS
    body = ",\n".join('  {"id": "%s", "class": "SimpleTrigger", "name": "%s"}' % (i, i) for i in ids)
    note = '"writtenBy": "content/scenes/wire_play.py: every button\'s signals; run it again rather than edit this file"'
    write_if_changed(os.path.normpath(path), '{' + note + ',\n"assets": [\n' + body + "\n]}\n")

SETTINGS_TRIGGERS = ["settings.open", "settings.close", "settings.sound", "settings.music", "settings.vibration"]

def wire_settings(menu, path, parent):
    """The menu's settings control (bottom left, clear of PLAY and the hint)
    and its panel of three switches, returned to go last under `parent`, over
    the dimmed menu and read-outs; the SettingsPanel on the menu shows the
    panel, hides the menu's other controls meanwhile and keeps each switch's
    label and colour. Keys: Escape opens and closes it, S, M and V flip the
    switches while it shows."""
    panel_path = parent + "/SettingsPanel"
    sw = lambda name, oid, y, trig, key: button(panel_path, name, oid, [0, y], name.upper() + ": ON", trig, "#2E9E44",
                                                size=(620, 120), anchor=(0.5, 0.5), pivot=(0.5, 0.5), label_size=56,
                                                keys=[key])
    panel = {"name": "SettingsPanel", "id": "settingsPanel", "active": False, "components": [
        rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]), image([0.05, 0.04, 0.1, 0.93])], "children": [
        {"name": "Title", "components": [rect([0, 0.5], [1, 0.5], [0.5, 0.5], [0, 300], [0, 120]), text("SETTINGS", 88)]},
        sw("Sound", "settingsSound", 150, "settings.sound", "s"),
        sw("Music", "settingsMusic", 10, "settings.music", "m"),
        sw("Vibration", "settingsVibration", -130, "settings.vibration", "v"),
        button(panel_path, "Close", "settingsClose", [0, -290], "CLOSE", "settings.close", "#1E7FCC", size=(420, 110),
               anchor=(0.5, 0.5), pivot=(0.5, 0.5), label_size=60, keys=["escape"])]}
    # Above the banner strip along the bottom edge, clear of the hint.
    menu["children"].append(button(path, "SettingsButton", "settingsButton", [40, 110], "SETTINGS", "settings.open",
                                   "#5B4B8A", size=(300, 90), anchor=(0, 0), pivot=(0, 0), label_size=44,
                                   keys=["escape"]))
    menu["components"] = [c for c in menu.get("components", []) if c["class"] != "SettingsPanel"] + [comp("SettingsPanel", {
        "panel": {"object": "settingsPanel"},
        "openTrig": {"asset": "settings.open"}, "closeTrig": {"asset": "settings.close"},
        "soundTrig": {"asset": "settings.sound"}, "musicTrig": {"asset": "settings.music"},
        "vibrationTrig": {"asset": "settings.vibration"},
        "soundLabel": {"object": "settingsSoundLabel", "class": "UIText"},
        "musicLabel": {"object": "settingsMusicLabel", "class": "UIText"},
        "vibrationLabel": {"object": "settingsVibrationLabel", "class": "UIText"},
        "soundFace": {"object": panel_path + "/Sound/SoundFace", "class": "UIImage"},
        "musicFace": {"object": panel_path + "/Music/MusicFace", "class": "UIImage"},
        "vibrationFace": {"object": panel_path + "/Vibration/VibrationFace", "class": "UIImage"}})]
    return panel

def wire_services(scene):
    """The scene's services, the camera shake and the flow's non-tuning fields."""
    objs = scene["objects"]
    host = next(o for o in objs if o["name"] == "Host")
    host["components"] = [comp("SingletonHost"), comp("SingletonHaptic"), comp("SingletonTimer"),
                          comp("SingletonPools")]
    # The shake owns the local pose of the rig's child that carries the camera.
    rig = next(o for o in objs if o["name"] == "Rig")
    cams = [c for c in rig["children"] if c["name"] == "Main Camera"]
    if cams:
        rig["children"] = [{"name": "Shake", "components": [comp("ShakeTransform")], "children": cams}]
    objs[:] = [o for o in objs if o["name"] != "DebugCanvas"] + [debug_panel()]
    # The demo's materials are gone; the ground kept its colour as game.ground.
    def undemo(o):
        for c in o.get("components", []):
            m = c.get("fields", {}).get("material")
            if isinstance(m, dict) and m.get("asset") == "demo.ground": m["asset"] = "game.ground"
        for ch in o.get("children", []): undemo(ch)
    for o in objs: undemo(o)
    flow = next(o for o in objs if o["name"] == "Flow")
    gm = flow["components"][0]["fields"]
    gm.update({t: {"asset": t} for t in DEBUG_TRIGGERS})
    gm.update({k: {"object": v, "class": "UIText"} for k, v in DEBUG_TEXTS.items()})
    gm.update({k: {"asset": k} for k in SWITCHES + ["menuOpened", "schemeTaken"]})
    for k, v in {"fogDensityPerfect": const(0.02), "colorPerfectFog": const("#E8C8F0")}.items(): gm.setdefault(k, v)
    gm.update({"colorSchemeExternal": False,
               "smileyBack": {"object": "smileyBack", "class": "UIImage"}, "UIcoloredMat": {"asset": "game.smileyBack"},
               "coinMaterials": [{"asset": "game.coinSilver"}, {"asset": "pinata.coin"}]})
    # Keys press the control on screen (KEYS); none acts on the flow directly.
    flow["components"] = [c for c in flow["components"] if c["class"] != "TriggerOnButton"]
    for c in flow["components"]:
        if c["class"] == "SingletonPreferences":
            # The gem count is progress too: it is kept with the level.
            c["fields"] = {"loadOnStart": True,
                           "intToPersist": [{"asset": "levelN"}, {"asset": "schemeTaken"}, {"asset": "gem"}],
                           "boolToPersist": [{"asset": a} for a in SWITCHES]}


class WiringError(Exception):
    pass


def rel(path): return os.path.relpath(path, CONTENT)


def read_json(path):
    try:
        with open(path) as f: return json.load(f)
    except OSError as e:
        raise WiringError("cannot read %s: %s" % (rel(path), e.strerror))
    except ValueError as e:
        raise WiringError("%s: not JSON: %s" % (rel(path), e))


def need(by, name):
    if name not in by: raise WiringError("scenes/Play.json: no top-level object '%s' to wire" % name)
    return by[name]


def hanging_height(name):
    """The height a piñata template hangs at: its rope's joint reaches the bar."""
    path = os.path.join(CONTENT, "templates", name + ".json")
    t = read_json(path)
    try:
        form = next(c for c in t["object"]["children"] if c.get("name") == "Form")
        joint = next(c for c in form["components"] if c.get("class") == "ConfigurableJoint")
        anchor = joint["fields"]["anchor"][1]
    except (KeyError, TypeError, IndexError, AttributeError, StopIteration):
        raise WiringError("%s: object 'Form': component 'ConfigurableJoint': field 'anchor': missing, so the "
                          "height its rope reaches the bar from is unknown" % rel(path))
    if not isinstance(anchor, (int, float)) or isinstance(anchor, bool):
        raise WiringError("%s: object 'Form': component 'ConfigurableJoint': field 'anchor': not three numbers"
                          % rel(path))
    return round(BAR_Y - anchor, 4)


def wire_pinatas(levels):
    """One child of `Levels` per piñata template present (see the header)."""
    present = sorted(os.path.splitext(os.path.basename(p))[0]
                     for p in glob.glob(os.path.join(CONTENT, "templates", "pinata_*.json")))
    if not present: raise WiringError("templates/: no piñata templates (pinata_*.json) to wire")
    kids, wired, added, dropped = [], set(), [], []
    for k in levels.get("children", []):
        t = k.get("template") if isinstance(k, dict) else None
        if not (isinstance(t, str) and t.startswith("pinata_")):
            kids.append(k)  # not a piñata: hand wiring, kept
        elif t not in present or t in wired:
            dropped.append("%s (%s)" % (k.get("name"), t if t not in present else t + " twice"))
        else:
            wired.add(t)
            kids.append(k)
    used = {k.get("name") for k in kids if isinstance(k, dict)}
    n = 1
    for t in present:
        if t in wired: continue
        while "Pinata%d" % n in used: n += 1
        used.add("Pinata%d" % n)
        kids.append({"template": t, "name": "Pinata%d" % n, "active": False, "position": [0, 0, PINATA_Z]})
        added.append("Pinata%d (%s)" % (n, t))
    for k in kids:
        t = k.get("template") if isinstance(k, dict) else None
        if isinstance(t, str) and t.startswith("pinata_"):
            pos = k.get("position")
            if not (isinstance(pos, list) and len(pos) == 3): pos = k["position"] = [0, 0, PINATA_Z]
            pos[1] = hanging_height(t)
    levels["children"] = kids
    names = [k["template"] for k in kids if isinstance(k, dict) and str(k.get("template", "")).startswith("pinata_")]
    print("wired Levels: %d piñatas (%s)" % (len(names), ", ".join(names)) +
          "".join("; added %s" % a for a in added) + "".join("; dropped %s: no template" % d for d in dropped))


def scheme_assets():
    """The ids of every colour scheme of the asset files, schemes.json first."""
    first = os.path.join(CONTENT, "assets", "game", "schemes.json")
    files = sorted(glob.glob(os.path.join(CONTENT, "assets", "**", "*.json"), recursive=True))
    ids = []
    for path in ([first] if first in files else []) + [f for f in files if f != first]:
        doc = read_json(path)
        entries = doc.get("assets") if isinstance(doc, dict) else doc
        for a in entries if isinstance(entries, list) else []:
            if isinstance(a, dict) and a.get("class") == "ColorSchemeSO" and isinstance(a.get("id"), str):
                ids.append(a["id"])
    return ids


def wire_schemes(gm):
    """GameplayManager `colorSchemes` follows the schemes present (see the header)."""
    present = scheme_assets()
    if not present: raise WiringError("assets/: no colour schemes (class ColorSchemeSO) to wire")
    old = gm.get("colorSchemes") if isinstance(gm.get("colorSchemes"), list) else []
    keep, dropped = [], []
    for e in old:
        a = e.get("asset") if isinstance(e, dict) else None
        if a in present and a not in [k["asset"] for k in keep]: keep.append(e)
        else: dropped.append(str(a))
    added = [a for a in present if a not in [k["asset"] for k in keep]]
    gm["colorSchemes"] = keep + [{"asset": a} for a in added]
    print("wired colorSchemes: %d schemes (%s)" % (len(gm["colorSchemes"]), ", ".join(k["asset"] for k in gm["colorSchemes"]))
          + "".join("; added %s" % a for a in added) + "".join("; dropped %s: no such scheme" % d for d in dropped))


def noted(scene, script, what):
    """The scene with the script's line of "writtenBy" (first in the file):
    what the script writes there at every run."""
    notes = scene.get("writtenBy") if isinstance(scene.get("writtenBy"), dict) else {}
    notes["content/scenes/" + script] = what
    return {"writtenBy": notes, **{k: v for k, v in scene.items() if k != "writtenBy"}}


def main():
    scene = read_json(PATH)
    if not isinstance(scene, dict) or not isinstance(scene.get("objects"), list):
        raise WiringError("scenes/Play.json: expected {\"objects\": [...]}")
    objs = scene["objects"]
    by = {o["name"]: o for o in objs if isinstance(o, dict) and "name" in o}
    wire_pinatas(need(by, "Levels"))
    # The stand's pieces are placed in world coordinates: the stand itself
    # stays at the origin (at z 72 it stood 72 further on, across the next
    # level's road).
    by["Stand"]["position"] = [0, 0, 0]
    # The pole stands at the base's side and the bar reaches across to the
    # rope above the piñata: the fly-over to the next level goes down the
    # middle of the road, and a pole there filled the view on the way.
    by["Stand"]["children"] = [
        {"name": "Pole", "position": [-3.5, 4, 72], "scale": [0.35, 8, 0.35],
         "components": [comp("MeshRenderer", {"primitive": "Cube", "material": {"asset": "pinata.stand"}})]},
        {"name": "Bar", "position": [-1.675, BAR_Y, 72], "scale": [4.0, 0.3, 0.3],
         "components": [comp("MeshRenderer", {"primitive": "Cube", "material": {"asset": "pinata.stand"}})]},
        {"name": "Base", "layer": "Ground", "position": [0, 0.05, 72], "scale": [8, 0.1, 10],
         "components": [comp("BoxCollider", {"size": [1, 1, 1]}),
                        comp("MeshRenderer", {"primitive": "Cube", "material": {"asset": "game.road"}})]}]
    ball = by["Ball"]
    for c in ball["components"]:
        if c["class"] == "BallScript":
            # The strike's powers are tuning: a value in the scene stays.
            f = c.setdefault("fields", {})
            for k, v in {"rayLength": 4, "signalPower": 1, "hitPower": 2, "coinHitPower": 1, "blowness": 1,
                         "signalWithSize": 0.5}.items(): f.setdefault(k, v)
            f.update({"brickLayer": ["Brick"], "coinsLayer": ["Coin"], "size": {"asset": "size"}})
        if c["class"] == "PlayerBall":
            c["fields"].update({"shakeHitSimple": {"asset": "shakeHit"}, "shakeHitPerfect": {"asset": "shakeHit"},
                                "shakeDeath": {"asset": "shakeDeath"}})
    # A variant's block is a hazard like the traps: a plain solid block
    # would hold the ball up on the road for good.
    # (Contents that are template instances have no children here.)
    for group in by["Contents"].get("children", []):
        for content in group.get("children", []):
            for var in content.get("children", []):
                if not var["name"].startswith("Var"): continue
                for i, b in enumerate(var.get("children", [])):
                    if b["name"] != "Block" or b.get("layer") == "Hazard": continue
                    body = {"name": "Body", "scale": b.pop("scale", [1, 1, 1]),
                            "components": [comp("MeshRenderer", {"primitive": "Cube",
                                                                 "material": {"asset": "game.hazard"}}),
                                           comp("BoxCollider")]}
                    var["children"][i] = {"name": "Block", "position": b["position"], "layer": "Hazard",
                                          "components": [comp("DeadlyTrap")], "children": [body]}
    # The interface.
    canvas = by["Canvas"]
    canvas["components"] = [c for c in canvas["components"] if c["class"] in ("Canvas",)]
    canvas["components"] += [comp("CanvasRaycaster")]
    pool = canvas["children"] + [c for i in canvas["children"] if i["name"] == "Interface" for c in i["children"]]
    keep = [c for c in pool if c["name"] == "MainMenu"]
    menu = keep[0]
    menu["children"] = [c for c in menu["children"] if c["name"] in ("Logo", "Line")]
    for c in menu["children"]:
        logo = c["name"] == "Logo"
        # Over the sky between the gate's beam and the horizon, clear of the
        # read-outs along the top.
        c["components"][0]["fields"]["anchoredPosition"] = [0, -290 if logo else -408]
        if logo:
            c["components"][0]["fields"]["sizeDelta"] = [0, 116]
            # The text sits on the logo itself or, once on its chip, on its child.
            for x in c["components"] + [k for ch in c.get("children", []) for k in ch.get("components", [])]:
                if x["class"] == "UIText":
                    x["fields"]["fontSize"] = 92
        c["components"] = [x for x in c["components"] if x["class"] != "UIAspectLayout"]
        f = c["components"][0]["fields"]
        c["components"].append(land(f["anchorMin"], f["anchorMax"], f["pivot"], [0, -168 if logo else -288],
                                    f["sizeDelta"]))
    # The white logo on a dark chip, like the read-outs: over a pale sky
    # it would hardly show. Chip and text are the logo's children, so the
    # flow still shows and hides the logo whole.
    logo = next(c for c in menu["children"] if c["name"] == "Logo")

    def texts(node):
        found = [c for c in node.get("components", []) if c["class"] == "UIText"]
        for k in node.get("children", []):
            found += texts(k)
        return found

    words = texts(logo)
    logo["components"] = [c for c in logo["components"] if c["class"] != "UIText"]
    # The text is the chip's child, so the two read as one element, and the
    # chip is as tall as the logo's box, clear of the line beneath it.
    logo["children"] = [
        {"name": "Chip", "components": [rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0], [900, 116]),
                                        image(CHIP, "sprite.chipWide")],
         "children": [{"name": "Text", "components": [rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0])] + words[:1]}]}]
    menu["children"].append(button("Canvas/Interface/MainMenu", "PlayButton", "playButton", [0, 420], "PLAY", "onPlayPressed", "#2E9E44",
                                     keys=KEYS, landscape=land([0.5, 0], [0.5, 0], [0.5, 0], [0, 120], [560, 160])))
    # The hint says what the device offers: touch wording on a touch
    # screen, the key where there is a keyboard; and what the ball's number is.
    menu["children"].append({"name": "HintText", "components": [
        rect([0, 0], [1, 0], [0.5, 0], [0, 200], [-120, 150]), text("drag to steer\nthe number on the ball is its size", 44, "#3A3F4A"),
        comp("UIDeviceText", {"touchText": "drag to steer\nthe number on the ball is its size",
                              "keyboardText": "drag to steer, or press SPACE to play\nthe number on the ball is its size"}),
        land([0, 0], [1, 0], [0.5, 0], [0, 290], [-120, 130])]})
    settings_panel = wire_settings(menu, "Canvas/Interface/MainMenu", "Canvas/Interface")
    # The read-outs sit on dark rounded chips: bright text over the pale sky,
    # road and floor of every colour scheme would not read.
    chip = CHIP
    def readout(name, oid, anchor, pos, first, color, data, prefix, postfix, landscape, extra=None):
        return {"name": name, "id": oid, "components": [
            rect(anchor, anchor, anchor, pos, [250, 80]), image(chip, "sprite.chipShort"), landscape] + (extra or []),
            "children": [
            {"name": "Text", "id": oid + "Text", "components": [
                rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]), text(first, 54, color),
                comp("UIDynamicLabel", {"data": {"asset": data}, "prefix": const(prefix), "postfix": const(postfix)})]}]}
    def title(name, oid, s, back, clip, active=True):
        """A title on a chip that pops in each time it is shown (its animator's
        one state, which the flow also jumps to its end pose in the menu)."""
        o = {"name": name, "id": oid, "components": [
            rect([0.5, 1], [0.5, 1], [0.5, 0.5], [0, -70], [400, 100]), image(back, "sprite.chipWide"),
            land([0.5, 1], [0.5, 1], [0.5, 0.5], [0, -65], [400, 96]),
            comp("Animator", {"defaultState": "BossLevelAnim",
                              "states": [{"name": "BossLevelAnim", "clip": {"asset": clip}}]})], "children": [
            {"name": "Text", "id": oid + "Text", "components": [
                rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]), text(s, 62)]}]}
        if not active: o["active"] = False
        return o
    level_title = title("LevelLabel", "levelLabel", "LEVEL 1", chip, "ui.levelTitlePop")
    level_title["children"][0]["components"].append(
        comp("UIDynamicLabel", {"data": {"asset": "levelN"}, "prefix": const("LEVEL "), "postfix": const("")}))
    boss_title = title("BossTitle", "bossTitle", "BOSS LEVEL", [0.86, 0.2, 0.16, 0.92], "ui.bossTitlePop", False)
    hud = [
        level_title, boss_title,
        # The chips show the counted money and its share (UIMoneyCounter):
        # the two count up together.
        readout("Money", "money", [0, 1], [30, -30], "$0", "#FFD23F", "moneyShown", "$", "",
                land([0, 1], [0, 1], [0, 1], [30, -25], [230, 80]),
                [comp("UIMoneyCounter", {"money": REF("money"), "shownMoney": REF("moneyShown"),
                                         "shownPercentage": REF("moneyPercentageShown"), "countTime": 0.6})]),
        readout("Percent", "percent", [1, 1], [-30, -30], "0%", "#FFD23F", "moneyPercentageShown", "", "%",
                land([0, 1], [0, 1], [0, 1], [280, -25], [190, 80])),
        # The smiley sits on a round chip like the other read-outs.
        {"name": "SmileyBack", "id": "smileyBack", "components": [
            rect([1, 1], [1, 1], [1, 1], [-30, -125], [110, 110]), image(chip, "sprite.disc"),
            land([1, 1], [1, 1], [1, 1], [-30, -17], [96, 96])]},
        {"name": "Smiley", "id": "smiley", "components": [
            rect([1, 1], [1, 1], [1, 1], [-35, -130], [100, 100]), image("#FFFFFF", "sprite.face0"),
            land([1, 1], [1, 1], [1, 1], [-35, -22], [86, 86])]},
        {"name": "GemIcon", "id": "gemIcon", "components": [
            rect([0, 1], [0, 1], [0, 1], [40, -135], [70, 70]), image("#FFFFFF", "sprite.gem"),
            land([1, 1], [1, 1], [1, 1], [-330, -30], [64, 64])]},
        # A near-black blue: the count shows on the sky of every scheme
        # without a chip, which would stay behind when the flow fades the
        # count out.
        {"name": "GemCount", "id": "gemCount", "components": [
            rect([0, 1], [0, 1], [0, 1], [120, -130], [220, 80]), text("0", 56, "#0A2440", "MiddleLeft"),
            land([1, 1], [1, 1], [1, 1], [-140, -22], [180, 80]),
            comp("UIDynamicLabel", {"data": {"asset": "gem"}, "prefix": const(""), "postfix": const("")})]},
        {"name": "TryAgain", "id": "tryAgain", "active": False, "components": [
            rect([0, 1], [0, 1], [0.5, 0.5], [0, 0], [0, 0])], "children": [
            button("Canvas/Interface/TryAgain", "TryAgainButton", "tryAgainButton", [0, 120], "TRY AGAIN", "onTryAgain", "#D9641E",
                   keys=KEYS, landscape=land([0.5, 0], [0.5, 0], [0.5, 0], [0, 120], [560, 160]))]},
        screen("looseScreen", "LooseScreen", "OOPS!", "the ball broke", "sprite.faceLost", "TRY AGAIN", "onTryAgain"),
        screen("endScreen", "EndScreen", "BOSS BEATEN!", "all the coins are yours", "sprite.face5", "CONTINUE",
               "onTryAgain"),
        {"name": "White", "id": "white", "active": False, "components": [
            rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]), image([1, 1, 1, 0])]}]
    # The in-play try-again control sits at the bottom centre, above the
    # banner strip along the bottom edge (90 units).
    next(h for h in hud if h["name"] == "TryAgain")["components"][0] = rect([0.5, 0], [0.5, 0], [0.5, 0], [0, 0], [0, 0])
    # Everything but the white cover sits under one interface root, which the
    # debug panel can move off screen and back.
    white = hud.pop()
    interface = {"name": "Interface", "id": "interface",
                 "components": [rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]),
                                # Clear of a phone's notch and home indicator.
                                comp("SafeArea")], "children": keep + hud + [settings_panel]}
    canvas["children"] = [clicker(), interface, white]
    scene["objects"] = [o for o in objs if o["name"] not in ("EndScreen", "LooseScreen", "TryAgain")]
    if "Host" not in by:
        scene["objects"].insert(0, {"name": "Host", "components": [comp("SingletonHost")]})
    flow = next(o for o in scene["objects"] if o["name"] == "Flow")
    gm = flow["components"][0]["fields"]
    for k, v in {"fallTime": 0.6, "fallTimeGuarantee": 2, "coinDestrTick": 0.066, "endDelayTryAgain": 2,
                 "increaseAfterNCoins": 3, "coinValues": [1, 2, 5]}.items(): gm.setdefault(k, v)
    gm.update({
        "coinMat": {"asset": "coinMat"}, "coinMatStart": {"asset": "coinMatStart"},
        "coinMatEnd": {"asset": "coinMatEnd"}, "fallenCoinMat": {"asset": "fallenCoinMat"},
        "taSO": {"asset": "coinPoses"},
        "smileWinParent": {"object": "smiley"},
        "smilesWin": [{"asset": "sprite.face%d" % i} for i in range(6)],
        "smilesLoose": [{"asset": "sprite.faceLost"}],
        "smileWinImg": {"object": "smiley", "class": "UIImage"},
        "smileLooseImg": {"object": "looseScreenFace", "class": "UIImage"},
        "gemIco": {"object": "gemIcon", "class": "UIImage"},
        "gemsText": {"object": "gemCount", "class": "UIText"},
        "levelText1": {"object": "levelLabelText", "class": "UIDynamicLabel"},
        "levelTextAnim": {"object": "levelLabel", "class": "Animator"}, "textFloat": {"object": "bossTitle"}})
    wire_schemes(gm)
    wire_services(scene)
    write_triggers()
    scene = noted(scene, "wire_play.py", "Levels (a child per template pinata_*.json), GameplayManager colorSchemes "
                  "(every colour scheme), Stand, Canvas, DebugCanvas, Host, the rig's Shake, BallScript layers, "
                  "PlayerBall shakes, the GameplayManager's interface and debug references; tuning values only "
                  "when missing (the script's header lists them)")
    write_if_changed(PATH, json.dumps(scene, indent=1))


if __name__ == "__main__":
    try:
        main()
    except WiringError as e:
        sys.exit("wire_play.py: %s (nothing was written)" % e)
    except (KeyError, IndexError, TypeError, StopIteration, AttributeError) as e:
        sys.exit("wire_play.py: scenes/Play.json does not have the shape the script wires (%s: %s); nothing was "
                 "written" % (type(e).__name__, e))
